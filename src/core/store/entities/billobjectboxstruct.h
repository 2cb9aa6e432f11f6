#pragma once

#include "common/json.h"
#include "common/result.h"
#include "common/timestamp.h"
#include "store/binding.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace zelu
{

// A saved bill header, written when an order is paid. Its payments other than cash and
// on-account are the JSON text of a list of BillPayObjectBoxStruct in `pay_json`; its lines are
// BillDetailObjectBoxStruct rows with the same `doc_number`. `doc_guid` is the bill's unique key:
// a fresh UUID v4 for every new object, and the stored one for a bill read back. The four
// optional amounts (63 to 66) may be absent; an absent one is not written to the record and
// reads back as 0.0.
struct BillObjectBoxStruct {
    std::int64_t id = 0;
    QString doc_number{};
    Timestamp date_time{};
    std::int64_t bill_tax_type = 0;
    std::int64_t doc_mode = 0;
    QString customer_code{};
    QString customer_name{};
    QString customer_telephone{};
    double total_qty = 0.0;
    double total_item_vat_amount = 0.0;
    double total_item_except_vat_amount = 0.0;
    QString discount_formula{};
    double total_discount = 0.0;
    double total_discount_vat_amount = 0.0;
    double total_discount_except_vat_amount = 0.0;
    double amount_before_calc_vat = 0.0;
    double amount_after_calc_vat = 0.0;
    double amount_except_vat = 0.0;
    double total_amount = 0.0;
    double total_vat_amount = 0.0;
    double vat_rate = 0.0;
    QString sale_code{};
    QString sale_name{};
    bool is_sync = false;
    bool is_cancel = false;
    QString cancel_date_time{};
    QString cancel_description{};
    QString cancel_user_code{};
    QString cancel_user_name{};
    QString cancel_reason{};
    QString cashier_code{};
    QString cashier_name{};
    double pay_cash_amount = 0.0;
    double pay_cash_change = 0.0;
    double sum_qr_code = 0.0;
    double sum_credit_card = 0.0;
    double sum_money_transfer = 0.0;
    double sum_cheque = 0.0;
    double sum_coupon = 0.0;
    double sum_credit = 0.0;
    bool full_vat_print = false;
    QString full_vat_doc_number{};
    QString full_vat_name{};
    QString full_vat_address{};
    QString full_vat_tax_id{};
    QString full_vat_branch_number{};
    QStringList print_copy_bill_date_time{};
    QString table_number{};
    std::int64_t man_count = 0;
    std::int64_t woman_count = 0;
    std::int64_t child_count = 0;
    bool table_al_la_crate_mode = false;
    QString buffet_code{};
    Timestamp table_open_date_time{};
    Timestamp table_close_date_time{};
    QString pay_json{};
    std::int64_t vat_type = 0;
    bool is_vat_register = false;
    QString detail_discount_formula{};
    double detail_total_amount = 0.0;
    double detail_total_discount = 0.0;
    double round_amount = 0.0;
    std::optional<double> total_amount_after_discount{};
    std::optional<double> detail_total_amount_before_discount{};
    std::optional<double> food_amount{};
    std::optional<double> beverage_amount{};
    bool is_delivery = false;
    QString delivery_code{};
    QString delivery_number{};
    QString doc_guid = newDocGuid();

    // A new random UUID (version 4), lower case, without braces.
    static QString newDocGuid();

    // Every property under its own name, in property-id order, dates as ISO-8601 local time.
    // The reader requires every key but the four optional amounts, which may be null or absent.
    Json toJson() const;
    static Result<BillObjectBoxStruct> fromJson(const Json &value);

    bool operator==(const BillObjectBoxStruct &) const = default;
};

std::int64_t writeBillRecord(const BillObjectBoxStruct &object, store::RecordBuilder &builder);
BillObjectBoxStruct readBillRecord(const store::RecordView &view);

} // namespace zelu

ZELU_STORE_BINDING(zelu::BillObjectBoxStruct, 3, zelu::writeBillRecord, zelu::readBillRecord)

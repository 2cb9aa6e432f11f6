#pragma once

#include "languagedatamodel.h"
#include "profilecreditcardmodel.h"
#include "profileqrpaymentmodel.h"
#include "transnameinfomodel.h"

#include "common/json.h"
#include "common/result.h"

#include <QList>
#include <QString>

namespace zelu
{

// The terminal's branch in the POS setting. Both keys are required.
struct PosConfigBranchModel {
    QString code; // becomes the terminal's branch code
    QList<LanguageDataModel> names;

    Json toJson() const;
    static Result<PosConfigBranchModel> fromJson(const Json &j);
    bool operator==(const PosConfigBranchModel &) const = default;
};

// The stock location the terminal sells from; its names go unchanged into uploaded bill lines.
// Both keys are required.
struct LocationModel {
    QString code;
    QList<TransNameInfoModel> names;

    Json toJson() const;
    static Result<LocationModel> fromJson(const Json &j);
    bool operator==(const LocationModel &) const = default;
};

// The warehouse the terminal sells from. Every key is required.
struct WarehouseModel {
    QString code;
    QString guidfixed;
    QList<TransNameInfoModel> names;

    Json toJson() const;
    static Result<WarehouseModel> fromJson(const Json &j);
    bool operator==(const WarehouseModel &) const = default;
};

// A receipt slip kind: printing finds a slip by `code` ("S-01" ...) and takes its form code
// and form names for the built-in form design. Every key is required.
struct PosConfigSlipModel {
    QString code;
    QString name;
    QString formcode;
    QList<LanguageDataModel> formnames;

    Json toJson() const;
    static Result<PosConfigSlipModel> fromJson(const Json &j);
    bool operator==(const PosConfigSlipModel &) const = default;
};

// The POS setting of this terminal as the back office keeps it, read afresh at every start and
// held in memory only. Every key is optional: an absent or null key takes the default below, so
// a default-made record is what the terminal works with before the shop is loaded. A nested
// record or list element that is present must be complete, or the whole read fails.
struct PosConfigModel {
    QString code;         // the terminal's POS code
    QString doccode;      // prefix of bill numbers
    qint64 vattype = 0;   // 0 prices include VAT; any other value adds VAT on top
    double vatrate = 0.0; // per cent
    QString docformatinv; // bill number format after doccode: YYYY YY MM DD and # digits
    QList<LanguageDataModel> billheader;
    QList<LanguageDataModel> billfooter;
    bool isejournal = false;
    QString devicenumber; // POS machine number printed on bills
    bool isvatregister = false;
    QList<PosConfigSlipModel> slips;
    QString logourl;
    QList<ProfileQrPaymentModel> qrcodes;
    QList<ProfileCreditCardModel> creditcards;
    QList<ProfileTransferModel> transfers;
    LocationModel location;
    WarehouseModel warehouse;
    PosConfigBranchModel branch;
    qint64 businesstype = 0;

    Json toJson() const;
    static Result<PosConfigModel> fromJson(const Json &j);
    bool operator==(const PosConfigModel &) const = default;
};

// The POS setting in force: all defaults until the shop configuration replaces it as a whole
// with a record that was read completely. Read in place.
PosConfigModel &posConfig();

} // namespace zelu

#include "model.h"
#include "storeerrors.h"

#include <QtGlobal>

#include <deque>

namespace zelu::store
{

namespace
{

constexpr auto B = PropertyType::Bool;
constexpr auto L = PropertyType::Long;
constexpr auto D = PropertyType::Double;
constexpr auto S = PropertyType::String;
constexpr auto T = PropertyType::Date;
constexpr auto V = PropertyType::StringVector;

std::vector<EntityDef> buildModel()
{
    return {
        {1,
         "BankObjectBoxStruct",
         5,
         {
             {1, "id", L, kFlagId, 0},
             {2, "guidfixed", S, kFlagUnique | kFlagIndexHash, 1},
             {3, "code", S, 0, 0},
             {4, "logo", S, 0, 0},
             {5, "names", V, 0, 0},
         }},
        {2,
         "BillDetailObjectBoxStruct",
         20,
         {
             {1, "id", L, kFlagId, 0},
             {2, "doc_mode", L, 0, 0},
             {3, "doc_number", S, 0, 0},
             {4, "line_number", L, 0, 0},
             {5, "barcode", S, 0, 0},
             {6, "item_code", S, 0, 0},
             {7, "item_name", S, 0, 0},
             {8, "unit_code", S, 0, 0},
             {9, "unit_name", S, 0, 0},
             {10, "sku", S, 0, 0},
             {11, "qty", D, 0, 0},
             {12, "price", D, 0, 0},
             {13, "discount_text", S, 0, 0},
             {14, "discount", D, 0, 0},
             {15, "total_amount", D, 0, 0},
             {16, "is_except_vat", B, 0, 0},
             {17, "extra_json", S, 0, 0},
             {18, "vat_type", L, 0, 0},
             {19, "price_exclude_vat", D, 0, 0},
             {20, "food_type", L, 0, 0},
         }},
        {3,
         "BillObjectBoxStruct",
         70,
         {
             {1, "id", L, kFlagId, 0},
             {2, "doc_number", S, kFlagIndexHash, 2},
             {3, "date_time", T, 0, 0},
             {4, "bill_tax_type", L, 0, 0},
             {5, "doc_mode", L, 0, 0},
             {6, "customer_code", S, 0, 0},
             {7, "customer_name", S, 0, 0},
             {8, "customer_telephone", S, 0, 0},
             {9, "total_qty", D, 0, 0},
             {10, "total_item_vat_amount", D, 0, 0},
             {11, "total_item_except_vat_amount", D, 0, 0},
             {12, "discount_formula", S, 0, 0},
             {13, "total_discount", D, 0, 0},
             {14, "total_discount_vat_amount", D, 0, 0},
             {15, "total_discount_except_vat_amount", D, 0, 0},
             {16, "amount_before_calc_vat", D, 0, 0},
             {17, "amount_after_calc_vat", D, 0, 0},
             {18, "amount_except_vat", D, 0, 0},
             {19, "total_amount", D, 0, 0},
             {20, "total_vat_amount", D, 0, 0},
             {21, "vat_rate", D, 0, 0},
             {22, "sale_code", S, 0, 0},
             {23, "sale_name", S, 0, 0},
             {24, "is_sync", B, 0, 0},
             {25, "is_cancel", B, 0, 0},
             {26, "cancel_date_time", S, 0, 0},
             {27, "cancel_description", S, 0, 0},
             {28, "cancel_user_code", S, 0, 0},
             {29, "cancel_user_name", S, 0, 0},
             {30, "cancel_reason", S, 0, 0},
             {31, "cashier_code", S, 0, 0},
             {32, "cashier_name", S, 0, 0},
             {33, "pay_cash_amount", D, 0, 0},
             {34, "pay_cash_change", D, 0, 0},
             {35, "sum_qr_code", D, 0, 0},
             {36, "sum_credit_card", D, 0, 0},
             {37, "sum_money_transfer", D, 0, 0},
             {38, "sum_cheque", D, 0, 0},
             {39, "sum_coupon", D, 0, 0},
             {40, "sum_credit", D, 0, 0},
             {41, "full_vat_print", B, 0, 0},
             {42, "full_vat_doc_number", S, 0, 0},
             {43, "full_vat_name", S, 0, 0},
             {44, "full_vat_address", S, 0, 0},
             {45, "full_vat_tax_id", S, 0, 0},
             {46, "full_vat_branch_number", S, 0, 0},
             {47, "print_copy_bill_date_time", V, 0, 0},
             {48, "table_number", S, 0, 0},
             {49, "man_count", L, 0, 0},
             {50, "woman_count", L, 0, 0},
             {51, "child_count", L, 0, 0},
             {52, "table_al_la_crate_mode", B, 0, 0},
             {53, "buffet_code", S, 0, 0},
             {54, "table_open_date_time", T, 0, 0},
             {55, "table_close_date_time", T, 0, 0},
             {56, "pay_json", S, 0, 0},
             {57, "vat_type", L, 0, 0},
             {58, "is_vat_register", B, 0, 0},
             {59, "detail_discount_formula", S, 0, 0},
             {60, "detail_total_amount", D, 0, 0},
             {61, "detail_total_discount", D, 0, 0},
             {62, "round_amount", D, 0, 0},
             {63, "total_amount_after_discount", D, 0, 0},
             {64, "detail_total_amount_before_discount", D, 0, 0},
             {65, "food_amount", D, 0, 0},
             {66, "beverage_amount", D, 0, 0},
             {67, "is_delivery", B, 0, 0},
             {68, "delivery_code", S, 0, 0},
             {69, "delivery_number", S, 0, 0},
             {70, "doc_guid", S, kFlagUnique | kFlagIndexHash, 22},
         }},
        {4,
         "BuffetModeObjectBoxStruct",
         7,
         {
             {1, "id", L, kFlagId, 0},
             {2, "guid_fixed", S, kFlagUnique | kFlagIndexHash, 3},
             {3, "code", S, kFlagUnique | kFlagIndexHash, 4},
             {4, "names", V, 0, 0},
             {5, "adult_price", D, 0, 0},
             {6, "child_price", D, 0, 0},
             {7, "max_minute", L, 0, 0},
         }},
        {5,
         "EmployeeObjectBoxStruct",
         9,
         {
             {1, "id", L, kFlagId, 0},
             {2, "guidfixed", S, kFlagUnique | kFlagIndexHash, 5},
             {3, "code", S, 0, 0},
             {4, "email", S, 0, 0},
             {5, "is_enabled", B, 0, 0},
             {6, "is_use_pos", B, 0, 0},
             {7, "name", S, 0, 0},
             {8, "profile_picture", S, 0, 0},
             {9, "pin_code", S, 0, 0},
         }},
        {6,
         "FormDesignObjectBoxStruct",
         13,
         {
             {1, "id", L, kFlagId, 0},
             {2, "guid_fixed", S, kFlagUnique | kFlagIndexHash, 6},
             {3, "code", S, kFlagUnique | kFlagIndexHash, 7},
             {4, "form_code", S, 0, 0},
             {5, "sum_by_type", B, 0, 0},
             {6, "sum_by_barcode", B, 0, 0},
             {7, "print_logo", B, 0, 0},
             {8, "print_prompt_pay", B, 0, 0},
             {9, "names_json", S, 0, 0},
             {10, "detail_json", S, 0, 0},
             {11, "detail_extra_json", S, 0, 0},
             {12, "detail_total_json", S, 0, 0},
             {13, "detail_footer_json", S, 0, 0},
         }},
        {7,
         "KitchenObjectBoxStruct",
         6,
         {
             {1, "id", L, kFlagId, 0},
             {2, "guidfixed", S, kFlagUnique | kFlagIndexHash, 8},
             {3, "code", S, 0, 0},
             {4, "names", S, 0, 0},
             {5, "products", V, 0, 0},
             {6, "zones", V, 0, 0},
         }},
        {8,
         "OrderTempObjectBoxStruct",
         33,
         {
             {1, "id", L, kFlagId, 0},
             {2, "orderId", S, 0, 0},
             {3, "orderGuid", S, 0, 0},
             {4, "orderIdMain", S, 0, 0},
             {5, "machineId", S, 0, 0},
             {6, "orderDateTime", T, 0, 0},
             {7, "barcode", S, 0, 0},
             {8, "orderQty", D, 0, 0},
             {9, "qty", D, 0, 0},
             {10, "cancelQty", D, 0, 0},
             {11, "price", D, 0, 0},
             {12, "amount", D, 0, 0},
             {13, "isOrder", B, 0, 0},
             {14, "isOrderSuccess", B, 0, 0},
             {15, "isOrderSendKdsSuccess", B, 0, 0},
             {16, "isOrderReadySendKds", B, 0, 0},
             {17, "isPaySuccess", B, 0, 0},
             {18, "optionSelected", S, 0, 0},
             {19, "remark", S, 0, 0},
             {20, "names", S, 0, 0},
             {21, "unitCode", S, 0, 0},
             {22, "unitName", S, 0, 0},
             {23, "imageUri", S, 0, 0},
             {24, "takeAway", B, 0, 0},
             {25, "kdsSuccessTime", T, 0, 0},
             {26, "kdsSuccess", B, 0, 0},
             {27, "kdsId", S, 0, 0},
             {28, "deliveryNumber", S, 0, 0},
             {29, "deliveryCode", S, 0, 0},
             {30, "deliveryName", S, 0, 0},
             {31, "lastUpdateDateTime", T, 0, 0},
             {32, "servedTime", T, 0, 0},
             {33, "servedSuccess", B, 0, 0},
         }},
        {9,
         "PosLogObjectBoxStruct",
         26,
         {
             {1, "id", L, kFlagId, 0},
             {2, "guid_auto_fixed", S, kFlagUnique | kFlagIndexHash, 9},
             {3, "doc_mode", L, 0, 0},
             {4, "guid_ref", S, 0, 0},
             {5, "guid_code_ref", S, 0, 0},
             {6, "log_date_time", T, 0, 0},
             {7, "hold_code", S, kFlagIndexHash, 10},
             {8, "command_code", L, 0, 0},
             {9, "is_void", L, 0, 0},
             {10, "success", L, 0, 0},
             {11, "extra_code", S, 0, 0},
             {12, "remark", S, 0, 0},
             {13, "discount_text", S, 0, 0},
             {14, "code", S, 0, 0},
             {15, "price", D, 0, 0},
             {16, "name", S, 0, 0},
             {17, "qty", D, 0, 0},
             {18, "qty_fixed", D, 0, 0},
             {19, "default_code", S, 0, 0},
             {20, "selected", B, 0, 0},
             {21, "unit_code", S, 0, 0},
             {22, "unit_name", S, 0, 0},
             {23, "barcode", S, 0, 0},
             {24, "price_exclude_vat", D, 0, 0},
             {25, "is_except_vat", B, 0, 0},
             {26, "price_exclude_vat_type", B, 0, 0},
         }},
        {10,
         "PosTicketObjectBoxStruct",
         16,
         {
             {1, "id", L, kFlagId, 0},
             {2, "guidfixed", S, kFlagUnique | kFlagIndexHash, 11},
             {3, "ticket_name", S, 0, 0},
             {4, "print_mode", L, 0, 0},
             {5, "printer_width", L, 0, 0},
             {6, "logo", B, 0, 0},
             {7, "shop_name", B, 0, 0},
             {8, "shop_address", B, 0, 0},
             {9, "shop_tax_id", B, 0, 0},
             {10, "shop_tel", B, 0, 0},
             {11, "cashier_detail", B, 0, 0},
             {12, "customer_detail", B, 0, 0},
             {13, "customer_address", B, 0, 0},
             {14, "customer_tax_id", B, 0, 0},
             {15, "sale_detail", B, 0, 0},
             {16, "doc_no_qr_code", B, 0, 0},
         }},
        {11,
         "PrinterObjectBoxStruct",
         7,
         {
             {1, "id", L, kFlagId, 0},
             {2, "code", S, kFlagUnique | kFlagIndexHash, 12},
             {3, "guid_fixed", S, 0, 0},
             {4, "name1", S, 0, 0},
             {5, "type", L, 0, 0},
             {6, "print_ip_address", S, 0, 0},
             {7, "printer_port", L, 0, 0},
         }},
        {12,
         "ProductBarcodeObjectBoxStruct",
         28,
         {
             {1, "id", L, kFlagId, 0},
             {2, "barcode", S, kFlagUnique | kFlagIndexHash, 13},
             {3, "names", S, 0, 0},
             {4, "name_all", S, 0, 0},
             {5, "guid_fixed", S, kFlagIndexHash, 23},
             {6, "item_guid", S, 0, 0},
             {7, "descriptions", S, 0, 0},
             {8, "item_code", S, 0, 0},
             {9, "item_unit_code", S, 0, 0},
             {10, "unit_code", S, 0, 0},
             {11, "unit_names", S, 0, 0},
             {12, "prices", S, 0, 0},
             {13, "new_line", L, 0, 0},
             {14, "product_count", D, 0, 0},
             {15, "options_json", S, 0, 0},
             {16, "images_url", S, 0, 0},
             {17, "image_or_color", B, 0, 0},
             {18, "color_select", S, 0, 0},
             {19, "color_select_hex", S, 0, 0},
             {20, "vat_type", L, 0, 0},
             {21, "isalacarte", B, 0, 0},
             {22, "is_except_vat", B, 0, 0},
             {23, "ordertypes", S, 0, 0},
             {24, "issplitunitprint", B, 0, 0},
             {25, "food_type", L, 0, 0},
             {28, "is_resterant_use_stock", B, 0, 0},
         }},
        {13,
         "ProductBarcodeStatusObjectBoxStruct",
         8,
         {
             {1, "id", L, kFlagId, 0},
             {2, "barcode", S, kFlagUnique | kFlagIndexHash, 14},
             {3, "orderStatus", L, 0, 0},
             {4, "orderAutoStock", B, 0, 0},
             {5, "orderDisable", B, 0, 0},
             {6, "qtyStart", D, 0, 0},
             {7, "qtyBalance", D, 0, 0},
             {8, "qtyMin", D, 0, 0},
         }},
        {14,
         "ProductCategoryObjectBoxStruct",
         11,
         {
             {1, "id", L, kFlagId, 0},
             {2, "guid_fixed", S, kFlagUnique | kFlagIndexHash, 15},
             {3, "parent_guid_fixed", S, 0, 0},
             {4, "names", S, 0, 0},
             {5, "image_url", S, 0, 0},
             {6, "use_image_or_color", B, 0, 0},
             {7, "colorselect", S, 0, 0},
             {8, "colorselecthex", S, 0, 0},
             {9, "codelist", S, 0, 0},
             {10, "xorder", L, 0, 0},
             {11, "category_count", L, 0, 0},
         }},
        {15,
         "ShiftObjectBoxStruct",
         14,
         {
             {1, "id", L, kFlagId, 0},
             {2, "guidfixed", S, kFlagUnique | kFlagIndexHash, 16},
             {3, "doctype", L, 0, 0},
             {4, "docdate", T, 0, 0},
             {5, "usercode", S, 0, 0},
             {6, "username", S, 0, 0},
             {7, "remark", S, 0, 0},
             {8, "amount", D, 0, 0},
             {9, "creditcard", D, 0, 0},
             {10, "promptpay", D, 0, 0},
             {11, "transfer", D, 0, 0},
             {12, "cheque", D, 0, 0},
             {13, "coupon", D, 0, 0},
             {14, "isSync", B, 0, 0},
         }},
        {16,
         "StaffClientObjectBoxStruct",
         8,
         {
             {1, "id", L, kFlagId, 0},
             {6, "client_guid", S, kFlagUnique | kFlagIndexHash, 21},
             {7, "client_name", S, 0, 0},
             {8, "client_ip", S, 0, 0},
         }},
        {17,
         "TableObjectBoxStruct",
         6,
         {
             {1, "id", L, kFlagId, 0},
             {2, "guidfixed", S, kFlagUnique | kFlagIndexHash, 18},
             {3, "number", S, 0, 0},
             {4, "numberMain", S, 0, 0},
             {5, "names", S, 0, 0},
             {6, "zone", S, 0, 0},
         }},
        {18,
         "TableProcessObjectBoxStruct",
         34,
         {
             {1, "id", L, kFlagId, 0},
             {2, "guidfixed", S, kFlagUnique | kFlagIndexHash, 19},
             {3, "number", S, 0, 0},
             {4, "number_main", S, 0, 0},
             {5, "names", S, 0, 0},
             {6, "zone", S, 0, 0},
             {7, "table_status", L, 0, 0},
             {8, "order_count", D, 0, 0},
             {9, "amount", D, 0, 0},
             {10, "order_success", B, 0, 0},
             {11, "table_open_datetime", T, 0, 0},
             {12, "qr_code", S, 0, 0},
             {13, "man_count", L, 0, 0},
             {14, "woman_count", L, 0, 0},
             {15, "child_count", L, 0, 0},
             {16, "table_al_la_crate_mode", B, 0, 0},
             {17, "buffet_code", S, 0, 0},
             {18, "customer_code_or_telephone", S, 0, 0},
             {19, "customer_name", S, 0, 0},
             {20, "customer_address", S, 0, 0},
             {21, "delivery_code", S, 0, 0},
             {22, "delivery_ticket_number", S, 0, 0},
             {23, "delivery_number", S, 0, 0},
             {24, "remark", S, 0, 0},
             {25, "open_by_staff_code", S, 0, 0},
             {26, "make_food_immediately", B, 0, 0},
             {27, "is_delivery", B, 0, 0},
             {28, "delivery_cook_success", B, 0, 0},
             {29, "delivery_cook_success_datetime", T, 0, 0},
             {30, "delivery_send_success", B, 0, 0},
             {31, "delivery_send_success_datetime", T, 0, 0},
             {32, "delivery_status", L, 0, 0},
             {33, "table_child_count", L, 0, 0},
             {34, "detail_discount_formula", S, 0, 0},
         }},
        {19,
         "WalletObjectBoxStruct",
         12,
         {
             {1, "id", L, kFlagId, 0},
             {2, "code", S, kFlagUnique | kFlagIndexHash, 20},
             {3, "guid_fixed", S, 0, 0},
             {4, "bookbankcode", S, 0, 0},
             {5, "bookbankname", S, 0, 0},
             {6, "countrycode", S, 0, 0},
             {7, "feerate", D, 0, 0},
             {8, "names", S, 0, 0},
             {9, "paymentcode", S, 0, 0},
             {10, "paymentlogo", S, 0, 0},
             {11, "paymenttype", L, 0, 0},
             {12, "wallettype", L, 0, 0},
         }},
    };
}

// Entities added at run time by tests and benchmarks; a deque keeps references stable.
std::deque<EntityDef> &extraEntities()
{
    static std::deque<EntityDef> extra;
    return extra;
}

bool sameDefinition(const EntityDef &a, const EntityDef &b)
{
    if (a.id != b.id || qstrcmp(a.name, b.name) != 0 || a.lastPropertyId != b.lastPropertyId ||
        a.properties.size() != b.properties.size())
        return false;
    for (std::size_t i = 0; i < a.properties.size(); ++i) {
        const PropertyDef &p = a.properties[i];
        const PropertyDef &q = b.properties[i];
        if (p.id != q.id || qstrcmp(p.name, q.name) != 0 || p.type != q.type || p.flags != q.flags ||
            p.indexId != q.indexId)
            return false;
    }
    return true;
}

bool indexIdInUse(int indexId)
{
    auto inEntity = [indexId](const EntityDef &e) {
        for (const PropertyDef &p : e.properties)
            if (p.indexId == indexId)
                return true;
        return false;
    };
    for (const EntityDef &e : entityList())
        if (inEntity(e))
            return true;
    for (const EntityDef &e : extraEntities())
        if (inEntity(e))
            return true;
    return false;
}

} // namespace

const std::vector<EntityDef> &entityList()
{
    static const std::vector<EntityDef> model = buildModel();
    return model;
}

const EntityDef *findEntity(int entityId)
{
    const std::vector<EntityDef> &model = entityList();
    if (entityId >= 1 && entityId <= static_cast<int>(model.size()))
        return &model[static_cast<std::size_t>(entityId - 1)];
    for (const EntityDef &e : extraEntities())
        if (e.id == entityId)
            return &e;
    return nullptr;
}

const EntityDef &entityDef(int entityId)
{
    const EntityDef *def = findEntity(entityId);
    Q_ASSERT_X(def, "entityDef", "unknown entity id");
    return *def;
}

const PropertyDef *findProperty(int entityId, int propertyId)
{
    const EntityDef *def = findEntity(entityId);
    if (!def)
        return nullptr;
    for (const PropertyDef &p : def->properties)
        if (p.id == propertyId)
            return &p;
    return nullptr;
}

VoidResult registerExtraEntity(const EntityDef &def)
{
    if (const EntityDef *existing = findEntity(def.id)) {
        if (def.id > kLastEntityId && sameDefinition(*existing, def))
            return {};
        return makeError(errors::kModel,
                         QStringLiteral("Entity id %1 is already in use.").arg(def.id));
    }
    if (def.id <= kLastEntityId)
        return makeError(errors::kModel,
                         QStringLiteral("Extra entities take ids above %1.").arg(kLastEntityId));
    int previous = 0;
    for (const PropertyDef &p : def.properties) {
        if (p.id <= previous || p.id > def.lastPropertyId)
            return makeError(errors::kModel,
                             QStringLiteral("Entity %1: property ids must ascend up to the last property id.")
                                 .arg(QString::fromLatin1(def.name)));
        previous = p.id;
        if (p.indexId != 0 &&
            (p.indexId <= kLastIndexId || indexIdInUse(p.indexId) || p.type != PropertyType::String))
            return makeError(errors::kModel,
                             QStringLiteral("Entity %1: index id %2 is taken or not on a text property.")
                                 .arg(QString::fromLatin1(def.name))
                                 .arg(p.indexId));
    }
    if (def.properties.empty() || def.properties.front().id != 1 ||
        def.properties.front().type != PropertyType::Long)
        return makeError(
            errors::kModel,
            QStringLiteral("Entity %1: property 1 must be the Long id.").arg(QString::fromLatin1(def.name)));
    extraEntities().push_back(def);
    return {};
}

std::vector<const EntityDef *> extraEntityList()
{
    std::vector<const EntityDef *> list;
    for (const EntityDef &e : extraEntities())
        list.push_back(&e);
    return list;
}

std::uint64_t modelFingerprint()
{
    return modelFingerprint(entityList());
}

std::uint64_t modelFingerprint(const std::vector<EntityDef> &entities)
{
    // FNV-1a over every value that decides how records and indexes are laid out.
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&h](std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    for (const EntityDef &e : entities) {
        mix(static_cast<std::uint64_t>(e.id));
        mix(static_cast<std::uint64_t>(e.lastPropertyId));
        for (const PropertyDef &p : e.properties) {
            mix(static_cast<std::uint64_t>(p.id));
            mix(static_cast<std::uint64_t>(p.type));
            mix(p.flags);
            mix(static_cast<std::uint64_t>(p.indexId));
        }
    }
    return h;
}

} // namespace zelu::store

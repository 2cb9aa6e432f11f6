#include "masterdataapplyproduct.h"

#include "masterdataapply.h"

#include "common/entrybounds.h"
#include "common/translation.h"
#include "model/modeljson.h"

#include <QLatin1StringView>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

namespace zelu::cloud
{

// The helpers live apart from those of the other master-data files, which a unity build puts in
// the same translation unit.
namespace productrows
{

// The value of the first member named `key`, as the record readers find it; null when it is absent
// or null.
inline const Json *valueOf(const Json &object, std::string_view key)
{
    for (const auto &[name, value] : object.get_ref<const Json::object_t &>())
        if (name == key)
            return value.is_null() ? nullptr : &value;
    return nullptr;
}

// Finds the members of one object in the order they are asked for: a member that follows the one
// found before it is found at once (page rows come in the writers' order), any other by a walk.
// An object holds a key once, so the member found is the one valueOf() finds.
class Members
{
public:
    explicit Members(const Json &object) : m_members(object.get_ref<const Json::object_t &>()) {}

    const Json *operator()(std::string_view key)
    {
        const std::size_t count = m_members.size();
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = (m_next + k) % count;
            const auto &[name, value] = *(m_members.begin() + std::ptrdiff_t(i));
            if (name == key) {
                m_next = i + 1;
                return value.is_null() ? nullptr : &value;
            }
        }
        return nullptr;
    }

private:
    const Json::object_t &m_members;
    std::size_t m_next = 0;
};

// The kinds as the field readers of common/json.h accept them.
inline bool isText(const Json *v)
{
    return v && v->is_string();
}
inline bool isInteger(const Json *v)
{
    return v && v->is_number_integer() &&
           !(v->is_number_unsigned() && v->get<quint64>() > quint64(std::numeric_limits<qint64>::max()));
}
inline bool isNumber(const Json *v)
{
    return v && v->is_number();
}
inline bool isFlag(const Json *v)
{
    return v && v->is_boolean();
}

// A price of the catalogue (an item's, an order type's) is checked where it comes in: never
// below 0 nor past the amount bound, with any number of decimals (0.125 a gram), as an option's
// price, since the line is what is rounded to the satang. A product with a price past the bounds
// does not read: the page skips it, naming why, and the product stored before stays as it was.
inline Result<double> checkedPrice(double price)
{
    return checkPrice(price);
}
// An option choice's price travels as text and is read under the option-price rule, as the
// sale screen and the order lines read it: it may be negative ("no egg -5") or finer than a
// satang; blanks around it count alike everywhere; text that is no number does not read.
inline Result<double> checkedChoicePrice(const QString &price)
{
    return optionPriceFromText(price);
}
inline bool isPrice(const Json *v)
{
    return isNumber(v) && checkedPrice(v->get<double>()).ok();
}

template <class Each> bool isListOf(const Json *v, Each &&each)
{
    if (!v || !v->is_array())
        return false;
    return std::all_of(v->begin(), v->end(),
                       [&](const Json &item) { return item.is_object() && each(item); });
}

inline bool isName(const Json &n)
{
    return isText(valueOf(n, "code")) && isText(valueOf(n, "name"));
}

inline bool isNameList(const Json *v)
{
    return isListOf(v, isName);
}

// The text a field was given last: the next row that brings the same bytes shares it (a unit's
// names, a colour, no order types) instead of holding a copy of its own.
class SharedText
{
public:
    QString of(std::string_view utf8)
    {
        if (!m_set || utf8 != m_bytes) {
            m_bytes.assign(utf8);
            m_text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
            m_set = true;
        }
        return m_text;
    }

private:
    std::string m_bytes;
    QString m_text;
    bool m_set = false;
};

} // namespace productrows

// The writer's form of the product's inner lists, written straight from the page's JSON: the same
// keys in the same order and kinds (reals written as reals), without the detour through the
// record's texts, and without building a JSON value per list: the page's values are serialized in
// place into one text. Each list is checked as it is written, as the record reader checks it; a
// list it would refuse gives false and no text. Tests hold the texts equal to the writers'.
class ProductRowReader::ListText
{
public:
    ListText()
        : m_serializer(nlohmann::detail::output_adapter<char>(m_text), ' ', Json::error_handler_t::replace)
    {
    }

    // The lists kept as text, each sharing its last text with the next row.
    enum Kind { Names, UnitNames, Prices, Options, OrderTypes, KindCount };

    bool names(const Json &list, QString &out, Kind kind = Names)
    {
        return written(kind, out, [&] { return writeNames(list); });
    }
    bool prices(const Json &list, QString &out)
    {
        using namespace productrows;
        return written(Prices, out, [&] {
            return writeList(list, [&](const Json &p) {
                Members member(p);
                const Json *keynumber = member("keynumber");
                const Json *price = member("price");
                if (!isInteger(keynumber) || !isPrice(price))
                    return false;
                key("{\"keynumber\":");
                value(*keynumber);
                key(",\"price\":");
                real(*price);
                m_text += '}';
                return true;
            });
        });
    }
    bool options(const Json &list, QString &out)
    {
        using namespace productrows;
        return written(Options, out, [&] {
            return writeList(list, [&](const Json &o) {
                Members member(o);
                const Json *guid = member("guid");
                const Json *choiceType = member("choicetype");
                const Json *minSelect = member("minselect");
                const Json *maxSelect = member("maxselect");
                const Json *names = member("names");
                const Json *choices = member("choices");
                if (!isText(guid) || !isInteger(choiceType) || !isInteger(minSelect) ||
                    !isInteger(maxSelect) || !names || !choices)
                    return false;
                key("{\"guid\":");
                value(*guid);
                key(",\"choicetype\":");
                value(*choiceType);
                key(",\"minselect\":");
                value(*minSelect);
                key(",\"maxselect\":");
                value(*maxSelect);
                key(",\"names\":");
                if (!writeNames(*names))
                    return false;
                key(",\"choices\":");
                if (!writeList(*choices, [&](const Json &c) { return writeChoice(c); }))
                    return false;
                m_text += '}';
                return true;
            });
        });
    }
    bool orderTypes(const Json &list, QString &out)
    {
        using namespace productrows;
        return written(OrderTypes, out, [&] {
            return writeList(list, [&](const Json &t) {
                Members member(t);
                const Json *code = member("code");
                const Json *names = member("names");
                const Json *price = member("price");
                if (!isText(code) || !names || !isPrice(price))
                    return false;
                key("{\"code\":");
                value(*code);
                key(",\"names\":");
                if (!writeNames(*names))
                    return false;
                key(",\"price\":");
                real(*price);
                m_text += '}';
                return true;
            });
        });
    }

private:
    template <class Write> bool written(Kind kind, QString &out, Write &&write)
    {
        m_text.clear();
        if (!write())
            return false;
        out = m_last[kind].of(m_text);
        return true;
    }
    // A list of objects, each written by `each` (false: the entry does not read).
    template <class Each> bool writeList(const Json &list, Each &&each)
    {
        if (!list.is_array())
            return false;
        m_text += '[';
        bool first = true;
        for (const Json &item : list) {
            if (!first)
                m_text += ',';
            first = false;
            if (!item.is_object() || !each(item))
                return false;
        }
        m_text += ']';
        return true;
    }
    bool writeNames(const Json &list)
    {
        using namespace productrows;
        return writeList(list, [&](const Json &n) {
            Members member(n);
            const Json *code = member("code");
            const Json *name = member("name");
            if (!isText(code) || !isText(name))
                return false;
            key("{\"code\":");
            value(*code);
            key(",\"name\":");
            value(*name);
            m_text += '}';
            return true;
        });
    }
    bool writeChoice(const Json &c)
    {
        using namespace productrows;
        Members member(c);
        const Json *guid = member("guid");
        const Json *names = member("names");
        const Json *price = member("price");
        const Json *isDefault = member("isdefault");
        const Json *isStock = member("isstock");
        const Json *refBarcode = member("refbarcode");
        const Json *refProductCode = member("refproductcode");
        const Json *refUnitCode = member("refunitcode");
        const Json *qty = member("qty");
        if (!isText(guid) || !names || !isText(price) || !isFlag(isDefault) || !isFlag(isStock) ||
            !isText(refBarcode) || !isText(refProductCode) || !isText(refUnitCode) || !isNumber(qty))
            return false;
        if (!checkedChoicePrice(json::qstr(price->get_ref<const std::string &>())).ok())
            return false;
        key("{\"guid\":");
        value(*guid);
        key(",\"names\":");
        if (!writeNames(*names))
            return false;
        key(",\"price\":");
        value(*price);
        key(",\"isdefault\":");
        value(*isDefault);
        key(",\"isstock\":");
        value(*isStock);
        key(",\"refbarcode\":");
        value(*refBarcode);
        key(",\"refproductcode\":");
        value(*refProductCode);
        key(",\"refunitcode\":");
        value(*refUnitCode);
        key(",\"qty\":");
        real(*qty);
        m_text += '}';
        return true;
    }
    template <std::size_t N> void key(const char (&text)[N]) { m_text.append(text, N - 1); }
    void value(const Json &v)
    {
        // Most texts of a page (codes, keys, Thai and Latin names) need no escaping: the
        // serializer would copy them as they are, so they are copied here without its
        // byte-by-byte decoding.
        if (v.is_string()) {
            const std::string &text = v.get_ref<const std::string &>();
            if (copiedAsItIs(text)) {
                m_text += '"';
                m_text += text;
                m_text += '"';
                return;
            }
        }
        m_serializer.dump(v, false, false, 0);
    }
    // Whether the serializer (not forcing ASCII) writes the text as it is: well-formed UTF-8
    // without control characters, quotes or backslashes. Anything else it escapes or mends.
    static bool copiedAsItIs(std::string_view text)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(text.data());
        const std::size_t n = text.size();
        for (std::size_t i = 0; i < n;) {
            if (p[i] < 0x80 && i + 8 <= n) {
                // Eight bytes at once: none above 0x7F, below 0x20, a quote or a backslash.
                std::uint64_t w;
                std::memcpy(&w, p + i, 8);
                constexpr std::uint64_t ones = 0x0101010101010101ull;
                constexpr std::uint64_t high = 0x8080808080808080ull;
                const auto zeroByte = [](std::uint64_t x) { return (x - ones) & ~x & high; };
                if (((w | (w - ones * 0x20)) & high) == 0 && !zeroByte(w ^ (ones * '"')) &&
                    !zeroByte(w ^ (ones * '\\'))) {
                    i += 8;
                    continue;
                }
            }
            const unsigned char c = p[i];
            if (c < 0x80) {
                if (c < 0x20 || c == '"' || c == '\\')
                    return false;
                ++i;
                continue;
            }
            // The well-formed sequences of UTF-8: no overlong forms, no surrogates, nothing
            // beyond U+10FFFF.
            std::size_t length = 0;
            unsigned char low = 0x80;
            unsigned char high = 0xBF;
            if (c >= 0xC2 && c <= 0xDF) {
                length = 2;
            } else if (c >= 0xE0 && c <= 0xEF) {
                length = 3;
                low = c == 0xE0 ? 0xA0 : 0x80;
                high = c == 0xED ? 0x9F : 0xBF;
            } else if (c >= 0xF0 && c <= 0xF4) {
                length = 4;
                low = c == 0xF0 ? 0x90 : 0x80;
                high = c == 0xF4 ? 0x8F : 0xBF;
            } else {
                return false;
            }
            if (n - i < length || p[i + 1] < low || p[i + 1] > high)
                return false;
            for (std::size_t k = 2; k < length; ++k)
                if ((p[i + k] & 0xC0) != 0x80)
                    return false;
            i += length;
        }
        return true;
    }
    // A real is written as a real, whatever number form the page gave it.
    void real(const Json &v)
    {
        // A whole amount below 10^15 is written by the serializer as its digits and ".0"; such
        // amounts (most prices and quantities) are written so here, without its shortest-digits
        // search. Zero keeps the serializer's form, which tells -0.0 from 0.0.
        const double x = v.get<double>();
        if (x != 0.0 && std::abs(x) < 1e15 && std::trunc(x) == x) {
            char digits[24];
            const auto written = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(x));
            m_text.append(digits, written.ptr);
            m_text += ".0";
            return;
        }
        m_serializer.dump(Json(x), false, false, 0);
    }

    std::string m_text; // before the serializer, which writes into it
    nlohmann::detail::serializer<Json> m_serializer;
    productrows::SharedText m_last[KindCount];
};

namespace productrows
{
namespace
{

// The members of a product row the reader looks at, in the order the back office sends them.
enum ProductKey : std::size_t {
    GuidFixed,
    ItemCode,
    GroupCode,
    GroupName,
    Barcode,
    Names,
    ItemUnitCode,
    ItemUnitNames,
    ImageUri,
    UseImageOrColor,
    ColorSelect,
    ColorSelectHex,
    Options,
    Prices,
    IsAlaCarte,
    OrderTypes,
    VatCal,
    IsSplitUnitPrint,
    FoodType,
    IsStockForRestaurant,
    ProductKeyCount
};

constexpr std::array<std::string_view, ProductKeyCount> kProductKeys{
    "guidfixed",   "itemcode",       "groupcode",        "groupname", "barcode",
    "names",       "itemunitcode",   "itemunitnames",    "imageuri",  "useimageorcolor",
    "colorselect", "colorselecthex", "options",          "prices",    "isalacarte",
    "ordertypes",  "vatcal",         "issplitunitprint", "foodtype",  "isstockforrestaurant"};

using ProductValues = std::array<const Json *, ProductKeyCount>;

// The row's members by key, in one walk over the row (first of a repeated key, null for absent or
// null members); false when the row is not an object.
bool productValues(const Json &row, ProductValues &values)
{
    values.fill(nullptr);
    if (!row.is_object())
        return false;
    std::array<bool, ProductKeyCount> seen{};
    std::size_t expected = 0;
    for (const auto &[name, value] : row.get_ref<const Json::object_t &>()) {
        std::size_t k =
            expected < ProductKeyCount && name == kProductKeys[expected] ? expected : ProductKeyCount;
        if (k == ProductKeyCount)
            k = std::size_t(std::find(kProductKeys.begin(), kProductKeys.end(), name) - kProductKeys.begin());
        if (k == ProductKeyCount)
            continue;
        if (!seen[k]) {
            seen[k] = true;
            values[k] = value.is_null() ? nullptr : &value;
        }
        expected = k + 1;
    }
    return true;
}

// True when the members other than the inner lists the stored form holds are what the record
// reader and productRowOf take (the lists are checked as they are written).
bool hasStorableMembers(const ProductValues &v)
{
    return isText(v[GuidFixed]) && isText(v[ItemCode]) && (!v[GroupCode] || isText(v[GroupCode])) &&
           (!v[GroupName] || isNameList(v[GroupName])) && isText(v[Barcode]) && v[Names] &&
           isText(v[ItemUnitCode]) && v[ItemUnitNames] && isText(v[ImageUri]) && isFlag(v[UseImageOrColor]) &&
           isText(v[ColorSelect]) && isText(v[ColorSelectHex]) && isFlag(v[IsAlaCarte]) &&
           isInteger(v[VatCal]) && isFlag(v[IsSplitUnitPrint]) && isInteger(v[FoodType]) &&
           isFlag(v[IsStockForRestaurant]);
}

QString textOf(const Json *v)
{
    return QString::fromStdString(v->get_ref<const std::string &>());
}

bool isAscii(const std::string &text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

// The names joined by a space, each decoded as the record reader decodes it.
QString nameAll(const Json &names)
{
    qsizetype length = 0;
    for (const Json &n : names)
        length += qsizetype(valueOf(n, "name")->get_ref<const std::string &>().size()) + 1;
    QString all;
    if (length > 0)
        all.reserve(length);
    bool first = true;
    for (const Json &n : names) {
        if (!first)
            all += QLatin1Char(' ');
        first = false;
        const std::string &name = valueOf(n, "name")->get_ref<const std::string &>();
        if (isAscii(name))
            all += QLatin1StringView(name.data(), qsizetype(name.size()));
        else
            all += QString::fromStdString(name);
    }
    return all;
}

// What the stored form holds beyond the row's own values, alike on both ways a row is read: the
// unit code in its two fields, the picture or colour always shown, VAT type 1, and the VAT
// exemption told by "vatcal".
void setDerivedFields(ProductBarcodeObjectBoxStruct &p, std::int64_t vatcal)
{
    p.unit_code = p.item_unit_code;
    p.image_or_color = true;
    p.vat_type = 1;
    p.is_except_vat = vatcal == 1;
}

// Every price of the product within the bounds, or the first that is not, named.
VoidResult checkedPrices(const SyncProductBarcodeModel &r)
{
    const auto refused = [](const QString &what, const Error &why) {
        return makeError(QStringLiteral("bounds.price"), what + QStringLiteral(": ") + why.message);
    };
    for (const SyncPriceDataModel &p : r.prices.value_or(QList<SyncPriceDataModel>()))
        if (Result<double> checked = checkedPrice(p.price); !checked)
            return refused(QStringLiteral("price %1").arg(p.keynumber), checked.error());
    for (const SyncProductOptionModel &o : r.options.value_or(QList<SyncProductOptionModel>()))
        for (const SyncProductChoiceModel &c : o.choices)
            if (Result<double> checked = checkedChoicePrice(c.price); !checked)
                return refused(QStringLiteral("option choice %1").arg(c.guid), checked.error());
    for (const ProductOrderTypeFromServerModel &t :
         r.ordertypes.value_or(QList<ProductOrderTypeFromServerModel>()))
        if (Result<double> checked = checkedPrice(t.price); !checked)
            return refused(QStringLiteral("order type %1").arg(t.code), checked.error());
    return {};
}

// The product's stored form from its record; `raw`, the page row the record was read from, gives
// the inner lists' texts (the writers' texts when it is null).
Result<ProductBarcodeObjectBoxStruct> productRowWith(const SyncProductBarcodeModel &r, const Json *raw,
                                                     ProductRowReader::ListText &text)
{
    if (!r.isalacarte)
        return makeError(QStringLiteral("json"), QStringLiteral("the item has no \"isalacarte\""));
    if (VoidResult prices = checkedPrices(r); !prices)
        return prices.error();
    ProductBarcodeObjectBoxStruct p;
    p.barcode = r.barcode;
    // The record reader took the row, so its lists write; the writers stay as the way back.
    const auto list = [raw](const char *key) { return raw ? valueOf(*raw, key) : nullptr; };
    if (!list("names") || !text.names(*list("names"), p.names))
        p.names = json::listToText(r.names);
    if (!list("itemunitnames") ||
        !text.names(*list("itemunitnames"), p.unit_names, ProductRowReader::ListText::UnitNames))
        p.unit_names = json::listToText(r.itemunitnames);
    if (!r.prices)
        p.prices = QString();
    else if (!list("prices") || !text.prices(*list("prices"), p.prices))
        p.prices = json::listToText(r.prices);
    if (!r.options)
        p.options_json = QStringLiteral("null");
    else if (!list("options") || !text.options(*list("options"), p.options_json))
        p.options_json = json::listToText(r.options);
    if (!r.ordertypes)
        p.ordertypes = QString();
    else if (!list("ordertypes") || !text.orderTypes(*list("ordertypes"), p.ordertypes))
        p.ordertypes = json::listToText(r.ordertypes);
    qsizetype length = 0;
    for (const LanguageDataModel &n : r.names)
        length += n.name.size() + 1;
    if (length > 0)
        p.name_all.reserve(length);
    for (const LanguageDataModel &n : r.names) {
        if (&n != &r.names.front())
            p.name_all += QLatin1Char(' ');
        p.name_all += n.name;
    }
    p.guid_fixed = r.guidfixed;
    p.item_code = r.itemcode;
    p.item_unit_code = r.itemunitcode;
    p.images_url = r.imageuri;
    p.color_select = r.colorselect;
    p.color_select_hex = r.colorselecthex;
    p.isalacarte = *r.isalacarte;
    setDerivedFields(p, r.vatcal);
    p.issplitunitprint = r.issplitunitprint;
    p.food_type = r.foodtype;
    p.is_resterant_use_stock = r.isstockforrestaurant;
    return p;
}

} // namespace
} // namespace productrows

Result<ProductBarcodeObjectBoxStruct> productRowOf(const SyncProductBarcodeModel &r, const Json *raw)
{
    ProductRowReader::ListText text;
    return productrows::productRowWith(r, raw, text);
}

namespace
{

QString firstName(const Json &names)
{
    if (names.is_array())
        for (const Json &n : names)
            if (n.is_object() && n.contains("name") && n["name"].is_string())
                return json::qstr(n["name"].get<std::string>());
    return QString();
}

} // namespace

QList<ProductRowReader::LeftOutPart> ProductRowReader::withoutUnreadableOptions(Json &row)
{
    QList<LeftOutPart> parts;
    const auto options = row.find("options");
    if (options == row.end() || !options->is_array())
        return parts;
    Json kept = Json::array();
    for (Json &group : *options) {
        const QString groupName = group.is_object() ? firstName(group.value("names", Json())) : QString();
        if (group.is_object() && group.contains("choices") && group["choices"].is_array()) {
            Json choices = Json::array();
            for (Json &choice : group["choices"]) {
                const QString name =
                    choice.is_object() ? firstName(choice.value("names", Json())) : QString();
                auto record = SyncProductChoiceModel::fromJson(choice);
                if (!record.ok()) {
                    const Json *price = choice.is_object() ? productrows::valueOf(choice, "price") : nullptr;
                    const bool priceIsText = price && price->is_string();
                    parts.append({{},
                                  {},
                                  name,
                                  priceIsText ? language(QStringLiteral("online_field_unreadable"))
                                                    .arg(QStringLiteral("choice"))
                                              : language(QStringLiteral("option_price_not_a_number")),
                                  record.error().toString()});
                    continue;
                }
                if (Result<double> price = productrows::checkedChoicePrice(record->price); !price) {
                    parts.append({{},
                                  {},
                                  name,
                                  price.error().message,
                                  QStringLiteral("price \"%1\"").arg(record->price.left(40))});
                    continue;
                }
                choices.push_back(std::move(choice));
            }
            group["choices"] = std::move(choices);
        }
        if (auto read = SyncProductOptionModel::fromJson(group); !read.ok()) {
            parts.append({{},
                          {},
                          groupName,
                          language(QStringLiteral("online_field_unreadable")).arg(QStringLiteral("option")),
                          read.error().toString()});
            continue;
        }
        kept.push_back(std::move(group));
    }
    *options = std::move(kept);
    return parts;
}

ProductRowReader::ProductRowReader()
    : m_text(std::make_unique<ListText>()), m_shared(std::make_unique<productrows::SharedText[]>(SharedCount))
{
}

ProductRowReader::~ProductRowReader() = default;

Result<ProductBarcodeObjectBoxStruct> ProductRowReader::read(const Json &row)
{
    Result<ProductBarcodeObjectBoxStruct> whole = readAsItIs(row);
    if (whole.ok() || !row.is_object())
        return whole;
    // A product whose row does not read for one option choice (or group) keeps the rest: it is
    // read again without what does not read, and what was left out is noted for the cashier.
    Json trimmed = row;
    QList<LeftOutPart> parts = withoutUnreadableOptions(trimmed);
    if (parts.isEmpty())
        return whole;
    Result<ProductBarcodeObjectBoxStruct> rest = readAsItIs(trimmed);
    if (!rest.ok())
        return whole;
    for (LeftOutPart &part : parts) {
        part.productKey = rest->guid_fixed;
        part.productNames = rest->names;
        m_leftOut.append(std::move(part));
    }
    return rest;
}

QList<ProductRowReader::LeftOutPart> ProductRowReader::takeLeftOut()
{
    return std::exchange(m_leftOut, {});
}

Result<ProductBarcodeObjectBoxStruct> ProductRowReader::readAsItIs(const Json &row)
{
    using namespace productrows;
    ProductValues v;
    if (productValues(row, v) && hasStorableMembers(v)) {
        ProductBarcodeObjectBoxStruct p;
        if (m_text->names(*v[Names], p.names) &&
            m_text->names(*v[ItemUnitNames], p.unit_names, ListText::UnitNames) &&
            (!v[Prices] || m_text->prices(*v[Prices], p.prices)) &&
            (!v[Options] || m_text->options(*v[Options], p.options_json)) &&
            (!v[OrderTypes] || m_text->orderTypes(*v[OrderTypes], p.ordertypes))) {
            if (!v[Options])
                p.options_json = QStringLiteral("null");
            p.barcode = textOf(v[Barcode]);
            p.name_all = nameAll(*v[Names]);
            p.guid_fixed = textOf(v[GuidFixed]);
            p.item_code = textOf(v[ItemCode]);
            p.item_unit_code = m_shared[SharedUnitCode].of(v[ItemUnitCode]->get_ref<const std::string &>());
            p.images_url = textOf(v[ImageUri]);
            p.color_select = m_shared[SharedColor].of(v[ColorSelect]->get_ref<const std::string &>());
            p.color_select_hex =
                m_shared[SharedColorHex].of(v[ColorSelectHex]->get_ref<const std::string &>());
            p.isalacarte = v[IsAlaCarte]->get<bool>();
            setDerivedFields(p, v[VatCal]->get<std::int64_t>());
            p.issplitunitprint = v[IsSplitUnitPrint]->get<bool>();
            p.food_type = v[FoodType]->get<qint64>();
            p.is_resterant_use_stock = v[IsStockForRestaurant]->get<bool>();
            return p;
        }
    }
    // A row that does not read goes the record's way, which names what is wrong with it.
    auto record = SyncProductBarcodeModel::fromJson(row);
    if (!record.ok())
        return record.error();
    return productRowWith(*record, &row, *m_text);
}

} // namespace zelu::cloud

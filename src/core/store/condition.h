#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelu::store
{

// A condition on the objects of one box, built from the property handles of query.h and
// combined with && and ||. Text conditions ignore letter case. A default Condition matches every
// object; Condition::any of an empty list matches none.
class Condition
{
public:
    enum class Op : std::uint8_t {
        Everything,
        Nothing,
        TextEquals,
        TextNotEquals,
        TextContains,
        TextLess,
        TextLessOrEqual,
        NumberEquals,
        NumberGreater,
        And,
        Or,
    };

    struct Node {
        Op op = Op::Everything;
        int entityId = 0; // 0 when the handle did not name its entity
        int propertyId = 0;
        QString text;
        std::string folded;    // text, case-folded as UTF-8
        bool caseless = false; // folded has no character with letter case
        std::int64_t number = 0;
        std::vector<Condition> children;
    };

    Condition();

    static Condition all(const std::vector<Condition> &conditions);
    static Condition any(const std::vector<Condition> &conditions);
    static Condition text(Op op, int entityId, int propertyId, const QString &value);
    static Condition number(Op op, int entityId, int propertyId, std::int64_t value);

    const Node &node() const { return *m_node; }

private:
    explicit Condition(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}
    std::shared_ptr<const Node> m_node;
};

Condition operator&&(const Condition &a, const Condition &b);
Condition operator||(const Condition &a, const Condition &b);

} // namespace zelu::store

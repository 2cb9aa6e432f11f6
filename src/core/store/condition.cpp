/*
 * Builds the immutable condition trees that queries evaluate: text and number leaves, and And/Or
 * groups that all, any, && and || assemble. Nodes sit behind const shared pointers, so copying a
 * Condition copies a pointer and trees can share subtrees. Grouping simplifies as it goes:
 * Everything drops out of an And and absorbs an Or, Nothing drops out of an Or, a nested group of
 * the same kind is flattened, and a group of one becomes its member.
 */
#include "condition.h"

#include "textfold.h"

namespace zelu::store
{

namespace
{
// Every default Condition points at this one node; the function-local static is built once, on the
// first call.
std::shared_ptr<const Condition::Node> everything()
{
    static const auto node = std::make_shared<const Condition::Node>();
    return node;
}

// Flattens nested groups of the same kind so that a && b && c is one group of three.
void addFlat(std::vector<Condition> &into, const Condition &c, Condition::Op op)
{
    // Only one level is lifted, which is enough when the child was itself built by all or any: (a
    // && b) && c lifts [a, b] and then appends c, giving [a, b, c].
    if (c.node().op == op)
        into.insert(into.end(), c.node().children.begin(), c.node().children.end());
    else
        into.push_back(c);
}
} // namespace

Condition::Condition() : m_node(everything()) {}

Condition Condition::all(const std::vector<Condition> &conditions)
{
    std::vector<Condition> children;
    for (const Condition &c : conditions) {
        // Everything adds nothing to an And; all of only Everything conditions ends with no
        // children and returns Everything.
        if (c.node().op == Op::Everything)
            continue;
        addFlat(children, c, Op::And);
    }
    if (children.empty())
        return Condition();
    // A group of one is its member, so a && Condition() returns a unchanged.
    if (children.size() == 1)
        return children.front();
    auto node = std::make_shared<Node>();
    node->op = Op::And;
    node->children = std::move(children);
    return Condition(std::move(node));
}

Condition Condition::any(const std::vector<Condition> &conditions)
{
    std::vector<Condition> children;
    for (const Condition &c : conditions) {
        if (c.node().op == Op::Nothing)
            continue;
        // One Everything makes the whole Or match all, so the rest of the list is not looked at.
        if (c.node().op == Op::Everything)
            return Condition();
        addFlat(children, c, Op::Or);
    }
    if (children.size() == 1)
        return children.front();
    auto node = std::make_shared<Node>();
    // With no children left, as in any({}) or any of only Nothing conditions, the node becomes
    // Nothing.
    node->op = children.empty() ? Op::Nothing : Op::Or;
    node->children = std::move(children);
    return Condition(std::move(node));
}

Condition Condition::text(Op op, int entityId, int propertyId, const QString &value)
{
    auto node = std::make_shared<Node>();
    node->op = op;
    node->entityId = entityId;
    node->propertyId = propertyId;
    node->text = value;
    // Folding is done once here, so checking each record reuses the folded text.
    node->folded = foldText(value);
    node->caseless = isCaseless(node->folded);
    return Condition(std::move(node));
}

Condition Condition::number(Op op, int entityId, int propertyId, std::int64_t value)
{
    auto node = std::make_shared<Node>();
    node->op = op;
    node->entityId = entityId;
    node->propertyId = propertyId;
    node->number = value;
    return Condition(std::move(node));
}

Condition operator&&(const Condition &a, const Condition &b)
{
    return Condition::all({a, b});
}

Condition operator||(const Condition &a, const Condition &b)
{
    return Condition::any({a, b});
}

} // namespace zelu::store

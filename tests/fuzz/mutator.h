#pragma once

// Seeded mutations of outside input for the fuzz loops: byte edits of a text, and edits of a
// JSON document's values that keep it parseable, so that record readers see wrong kinds, odd
// numbers, missing members and deep nesting rather than only malformed text.

#include "common/json.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <limits>

namespace zelu::fuzz
{

class Mutator
{
public:
    explicit Mutator(quint32 seed) : m_rng(seed) {}

    QRandomGenerator &rng() { return m_rng; }
    int below(int n) { return n <= 0 ? 0 : int(m_rng.bounded(quint32(n))); }

    // One to eight byte edits: flips, JSON punctuation, inserts, cuts, repeats and truncation.
    QByteArray bytes(QByteArray data)
    {
        static const QByteArray kSpecial = QByteArrayLiteral("{}[]\":,\\0123456789eE.-+ ntfu\xff\xc3\x80");
        const int edits = 1 + below(8);
        for (int e = 0; e < edits; ++e) {
            const int at = below(int(data.size()) + 1);
            switch (below(7)) {
            case 0:
                if (!data.isEmpty())
                    data[at % data.size()] = char(data[at % data.size()] ^ char(1 << below(8)));
                break;
            case 1:
                if (!data.isEmpty())
                    data[at % data.size()] = kSpecial[below(int(kSpecial.size()))];
                break;
            case 2:
                data.insert(at, kSpecial[below(int(kSpecial.size()))]);
                break;
            case 3:
                data.insert(at, char(below(256)));
                break;
            case 4:
                data.remove(at, below(16));
                break;
            case 5: {
                const int len = below(int(data.size()) - at + 1);
                data.insert(at, data.mid(at, std::min(len, 64)));
                break;
            }
            default:
                data.truncate(at);
            }
        }
        return data;
    }

    // A value of any kind, nested up to `depth` levels.
    Json value(int depth = 2)
    {
        switch (below(depth > 0 ? 13 : 11)) {
        case 0:
            return nullptr;
        case 1:
            return below(2) == 1;
        case 2:
            return std::numeric_limits<std::int64_t>::min() + below(3);
        case 3:
            return std::numeric_limits<std::uint64_t>::max() - quint64(below(3));
        case 4:
            return -1;
        case 5:
            return 0;
        case 6:
            return std::numeric_limits<double>::max();
        case 7:
            return -0.5 + below(3);
        case 8:
            return "";
        case 9: {
            static const char *kTexts[] = {"2024-13-45T25:61:61", "1e999", "[{\"code\":\"th\"", "\xe0\xb8",
                                          "ข้าวผัด", "-0", "0001-01-01T00:00:00Z", "NaN"};
            return kTexts[below(8)];
        }
        case 10:
            return std::string(std::size_t(below(4)) * 1000, 'x');
        case 11: {
            Json a = Json::array();
            for (int i = below(4); i > 0; --i)
                a.push_back(value(depth - 1));
            return a;
        }
        default: {
            Json o = Json::object();
            for (int i = below(4); i > 0; --i)
                o[std::string(1, char('a' + below(26)))] = value(depth - 1);
            return o;
        }
        }
    }

    // One to four edits of the document: a member or element gets another value, is removed,
    // or is wrapped in arrays; a new member appears.
    Json tree(Json doc)
    {
        const int edits = 1 + below(4);
        for (int e = 0; e < edits; ++e)
            editSomewhere(doc, 0);
        return doc;
    }

private:
    void editSomewhere(Json &node, int depth)
    {
        if ((node.is_object() || node.is_array()) && !node.empty() && depth < 8 && below(3) != 0) {
            auto it = node.begin();
            std::advance(it, below(int(node.size())));
            editSomewhere(*it, depth + 1);
            return;
        }
        switch (below(4)) {
        case 0:
            if (node.is_object() && !node.empty()) {
                auto it = node.begin();
                std::advance(it, below(int(node.size())));
                node.erase(it.key());
                return;
            }
            node = value();
            return;
        case 1:
            node = Json::array({node});
            return;
        case 2:
            if (node.is_object()) {
                node[std::string(1, char('a' + below(26)))] = value();
                return;
            }
            node = value();
            return;
        default:
            node = value();
        }
    }

    QRandomGenerator m_rng;
};

} // namespace zelu::fuzz

#include "pagescan.h"

#include "boxindex_p.h"
#include "record.h"
#include "storeerrors.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace zelu::store
{

// Named, so that a build of several files in one does not meet the names of other files.
namespace pagescan
{

// LMDB's file layout (0.9): every page starts with its own number (8 bytes), 2 bytes of padding,
// its flags, and either the bounds of its free room (node pointers below, nodes above) or, on
// the first page of a big value, the number of pages the value spans.
constexpr std::size_t kPageHeader = 16;
constexpr std::uint16_t kBranchPage = 0x01;
constexpr std::uint16_t kLeafPage = 0x02;
constexpr std::uint16_t kOverflowPage = 0x04;
constexpr std::uint16_t kMetaPage = 0x08;
constexpr std::uint16_t kLeaf2Page = 0x20;
constexpr std::uint16_t kSubPage = 0x40;
// A node: data size (or a child's page number) in 4 bytes and 2 more, its flags, its key size,
// then the key and the data.
constexpr std::size_t kNodeHeader = 8;
constexpr std::uint16_t kBigData = 0x01; // the data lies on overflow pages; the node holds their number
constexpr std::uint16_t kSubData = 0x02; // the data is a named database's record
constexpr std::uint16_t kDupData = 0x04;
// A header page, after the page header: magic, version, address, map size, the free list's and
// the main database's records (48 bytes each), last page, transaction id.
constexpr std::uint32_t kMagic = 0xBEEFC0DE;
constexpr std::uint32_t kDataVersion = 1;
constexpr std::size_t kFreeDb = 24;
constexpr std::size_t kMainDb = 72;
constexpr std::size_t kTxnId = 128;
constexpr std::size_t kDbRecord = 48; // pad, flags, depth, page counts, entries, root
constexpr std::size_t kDbEntries = 32;
constexpr std::size_t kDbRoot = 40;
constexpr std::uint64_t kNoPage = ~std::uint64_t(0);
constexpr int kDeepest = 32; // far deeper than any tree of a till's store

struct Header {
    std::uint64_t txnId = 0;
    std::uint64_t freeRoot = kNoPage;
    std::uint64_t mainRoot = kNoPage;
};

struct Node {
    std::uint16_t flags = 0;
    const char *key = nullptr;
    std::size_t keySize = 0;
    const char *data = nullptr;
    std::size_t dataSize = 0;
};

class DataFile
{
public:
    DataFile(const char *data, std::uint64_t size) : m_data(data), m_size(size) {}

    std::uint64_t size() const { return m_size; }
    std::uint64_t pageSize() const { return m_pageSize; }
    std::uint64_t pages() const { return m_pageSize ? m_size / m_pageSize : 0; }

    template <typename T> T at(std::uint64_t offset) const
    {
        T value{};
        if (offset <= m_size && sizeof(T) <= m_size - offset)
            std::memcpy(&value, m_data + offset, sizeof(T));
        return value;
    }

    // A header page at `offset` that names `pageSize` as its page size, or nothing.
    std::optional<Header> header(std::uint64_t offset, std::uint64_t pageSize) const
    {
        const std::uint64_t base = offset + kPageHeader;
        if (offset + pageSize > m_size || !(at<std::uint16_t>(offset + 10) & kMetaPage) ||
            at<std::uint32_t>(base) != kMagic || at<std::uint32_t>(base + 4) != kDataVersion ||
            at<std::uint32_t>(base + kFreeDb) != pageSize)
            return std::nullopt;
        return Header{at<std::uint64_t>(base + kTxnId), at<std::uint64_t>(base + kFreeDb + kDbRoot),
                      at<std::uint64_t>(base + kMainDb + kDbRoot)};
    }

    // The page size from a header page that reads, else the size under which most pages carry
    // their own number.
    void findPageSize()
    {
        for (std::uint64_t size = 512; size <= 65536; size *= 2)
            if (header(0, size) || header(size, size)) {
                m_pageSize = size;
                return;
            }
        std::uint64_t best = 4096;
        std::uint64_t bestScore = 0;
        for (std::uint64_t size = 512; size <= 65536; size *= 2) {
            std::uint64_t score = 0;
            const std::uint64_t count = std::min<std::uint64_t>(m_size / size, 4096);
            for (std::uint64_t n = 2; n < count; ++n)
                if (at<std::uint64_t>(n * size) == n &&
                    (at<std::uint16_t>(n * size + 10) & (kBranchPage | kLeafPage | kOverflowPage)))
                    ++score;
            if (score > bestScore) {
                bestScore = score;
                best = size;
            }
        }
        m_pageSize = best;
    }

    // The page `number` when the file holds it and it names itself so.
    const char *page(std::uint64_t number) const
    {
        if (number == kNoPage || number >= pages())
            return nullptr;
        const char *p = m_data + number * m_pageSize;
        std::uint64_t own = 0;
        std::memcpy(&own, p, sizeof own);
        return own == number ? p : nullptr;
    }

    static std::uint16_t flagsOf(const char *p) { return u16(p + 10); }

    // The nodes of a branch or leaf page; false when its bounds are not those of such a page.
    bool nodeOffsets(const char *p, std::vector<std::size_t> &offsets) const
    {
        offsets.clear();
        if (!p)
            return false;
        const std::size_t lower = u16(p + 12);
        const std::size_t upper = u16(p + 14);
        if (lower < kPageHeader || lower > upper || upper > m_pageSize || (lower - kPageHeader) % 2 != 0)
            return false;
        for (std::size_t i = 0; i < (lower - kPageHeader) / 2; ++i) {
            const std::size_t offset = u16(p + kPageHeader + 2 * i);
            if (offset < upper || offset + kNodeHeader > m_pageSize)
                return false;
            offsets.push_back(offset);
        }
        return true;
    }

    // A leaf's node with its key and data in bounds (a big value followed to its pages).
    std::optional<Node> leafNode(const char *leaf, std::size_t offset) const
    {
        const char *n = leaf + offset;
        Node node;
        node.flags = u16(n + 4);
        node.keySize = u16(n + 6);
        node.dataSize = std::size_t(u16(n)) | (std::size_t(u16(n + 2)) << 16);
        if (offset + kNodeHeader + node.keySize > m_pageSize)
            return std::nullopt;
        node.key = n + kNodeHeader;
        const char *inPage = node.key + node.keySize;
        if (!(node.flags & kBigData)) {
            if (offset + kNodeHeader + node.keySize + node.dataSize > m_pageSize)
                return std::nullopt;
            node.data = inPage;
            return node;
        }
        if (offset + kNodeHeader + node.keySize + 8 > m_pageSize)
            return std::nullopt;
        std::uint64_t first = 0;
        std::memcpy(&first, inPage, sizeof first);
        const char *big = page(first);
        if (!big || !(flagsOf(big) & kOverflowPage))
            return std::nullopt;
        std::uint32_t spans = 0;
        std::memcpy(&spans, big + 12, sizeof spans);
        const std::uint64_t room = std::uint64_t(spans) * m_pageSize;
        if (spans == 0 || first + spans > pages() || node.dataSize + kPageHeader > room)
            return std::nullopt;
        node.data = big + kPageHeader;
        return node;
    }

    // The pages of the tree under `root`: its leaves in `leaves`. False when a page on the way
    // is missing or not what its parent says.
    bool walk(std::uint64_t root, std::vector<std::uint64_t> &leaves,
              std::unordered_set<std::uint64_t> &seen) const
    {
        if (root == kNoPage)
            return true;
        bool whole = true;
        std::vector<std::pair<std::uint64_t, int>> todo{{root, 0}};
        std::vector<std::size_t> offsets;
        while (!todo.empty()) {
            const auto [number, depth] = todo.back();
            todo.pop_back();
            const char *p = page(number);
            if (!p || depth > kDeepest || !seen.insert(number).second) {
                whole = false;
                continue;
            }
            const std::uint16_t flags = flagsOf(p);
            if ((flags & (kLeaf2Page | kSubPage | kOverflowPage | kMetaPage)) || !nodeOffsets(p, offsets)) {
                whole = false;
                continue;
            }
            if (flags & kLeafPage) {
                leaves.push_back(number);
                continue;
            }
            if (!(flags & kBranchPage)) {
                whole = false;
                continue;
            }
            for (const std::size_t offset : offsets) {
                const char *n = p + offset;
                const std::uint64_t child = std::uint64_t(u16(n)) | (std::uint64_t(u16(n + 2)) << 16) |
                                            (std::uint64_t(u16(n + 4)) << 32);
                todo.emplace_back(child, depth + 1);
            }
        }
        return whole;
    }

private:
    static std::uint16_t u16(const char *p)
    {
        std::uint16_t v = 0;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    const char *m_data;
    std::uint64_t m_size;
    std::uint64_t m_pageSize = 0;
};

// A store's tree as one header page names it: each box's leaf pages, and which boxes read whole.
struct Tree {
    std::map<int, std::vector<std::uint64_t>> leaves; // by box
    std::set<int> whole;
    std::unordered_set<std::uint64_t> freed; // pages its free list names
};

// The box a named database holds ("e<id>"), or 0.
int boxOfName(const Node &node)
{
    if (node.keySize < 2 || node.keySize > 6 || node.key[0] != 'e')
        return 0;
    int id = 0;
    for (std::size_t i = 1; i < node.keySize; ++i) {
        if (node.key[i] < '0' || node.key[i] > '9')
            return 0;
        id = id * 10 + (node.key[i] - '0');
    }
    return id;
}

// The nodes on the given leaf pages.
std::uint64_t entriesOn(const DataFile &file, const std::vector<std::uint64_t> &leaves)
{
    std::vector<std::size_t> offsets;
    std::uint64_t entries = 0;
    for (const std::uint64_t number : leaves)
        if (file.nodeOffsets(file.page(number), offsets))
            entries += offsets.size();
    return entries;
}

Tree treeOf(const DataFile &file, const Header &header, bool withFreeList)
{
    Tree tree;
    std::unordered_set<std::uint64_t> seen;
    std::vector<std::uint64_t> mainLeaves;
    file.walk(header.mainRoot, mainLeaves, seen);
    std::vector<std::size_t> offsets;
    for (const std::uint64_t number : mainLeaves) {
        const char *p = file.page(number);
        if (!file.nodeOffsets(p, offsets))
            continue;
        for (const std::size_t offset : offsets) {
            const auto node = file.leafNode(p, offset);
            if (!node || !(node->flags & kSubData) || (node->flags & kBigData) || node->dataSize != kDbRecord)
                continue;
            const int box = boxOfName(*node);
            if (box <= 0)
                continue;
            std::uint64_t root = 0;
            std::uint64_t counted = 0;
            std::memcpy(&root, node->data + kDbRoot, sizeof root);
            std::memcpy(&counted, node->data + kDbEntries, sizeof counted);
            std::unordered_set<std::uint64_t> boxSeen;
            std::vector<std::uint64_t> &leaves = tree.leaves[box];
            // Whole only when its leaves hold the entries its record counts: a child pointer
            // turned to a leaf of another tree reaches no page twice, yet loses the leaf it
            // pointed to.
            if (file.walk(root, leaves, boxSeen) && entriesOn(file, leaves) == counted)
                tree.whole.insert(box);
        }
    }
    if (!withFreeList)
        return tree;
    std::vector<std::uint64_t> freeLeaves;
    seen.clear();
    file.walk(header.freeRoot, freeLeaves, seen);
    for (const std::uint64_t number : freeLeaves) {
        const char *p = file.page(number);
        if (!file.nodeOffsets(p, offsets))
            continue;
        for (const std::size_t offset : offsets) {
            const auto node = file.leafNode(p, offset);
            if (!node || node->dataSize < 8)
                continue;
            // A list of page numbers, its length first.
            std::uint64_t count = 0;
            std::memcpy(&count, node->data, sizeof count);
            count = std::min<std::uint64_t>(count, node->dataSize / 8 - 1);
            for (std::uint64_t i = 1; i <= count; ++i) {
                std::uint64_t freed = 0;
                std::memcpy(&freed, node->data + 8 * i, sizeof freed);
                tree.freed.insert(freed);
            }
        }
    }
    return tree;
}

// Whether a leaf node is a record of the free list: a transaction id, and the pages it freed,
// their count first, in order (room may follow). Its pages go into `freed`.
bool freeListNode(const DataFile &file, const Node &node, std::vector<std::uint64_t> &freed)
{
    if (node.keySize != 8 || node.dataSize < 16 || node.dataSize % 8 != 0 ||
        (node.flags & (kSubData | kDupData)))
        return false;
    std::uint64_t count = 0;
    std::memcpy(&count, node.data, sizeof count);
    // A record kept for pages taken back may hold room past its count.
    if (count == 0 || count > node.dataSize / 8 - 1)
        return false;
    std::vector<std::uint64_t> pages(count);
    std::memcpy(pages.data(), node.data + 8, count * 8);
    const bool falling = std::is_sorted(pages.rbegin(), pages.rend());
    if (!falling && !std::is_sorted(pages.begin(), pages.end()))
        return false;
    for (const std::uint64_t number : pages)
        if (number < 2 || number >= file.pages())
            return false;
    freed.insert(freed.end(), pages.begin(), pages.end());
    return true;
}

// The tree pieced together from the pages when no header page reads. Each copy of the main
// database's page names a root per box; old copies linger on pages not yet used again. A root
// counts when its tree reads whole and holds the pages and entries its record says. The free
// list of now is the leaf that holds the newest transaction id (copies of older leaves linger
// too, naming pages used again since): of several roots, those it names are older copies. A box
// left with one root reads as from a header: whole, so versions elsewhere are ones it replaced
// or removed. A box left with several is not taken from a tree.
Tree treeFromPages(const DataFile &file)
{
    struct BoxRoot {
        std::uint64_t entries = 0;
        std::uint64_t leafPages = 0;
    };
    std::map<int, std::map<std::uint64_t, BoxRoot>> rootsOf;
    std::uint64_t newestTxn = 0;
    std::vector<std::uint64_t> freedNow;
    std::vector<std::uint64_t> freedHere;
    std::vector<std::size_t> offsets;
    for (std::uint64_t number = 2; number < file.pages(); ++number) {
        const char *p = file.page(number);
        if (!p || !(DataFile::flagsOf(p) & kLeafPage) || !file.nodeOffsets(p, offsets))
            continue;
        freedHere.clear();
        std::uint64_t newestHere = 0;
        for (const std::size_t offset : offsets) {
            const auto node = file.leafNode(p, offset);
            if (node && freeListNode(file, *node, freedHere)) {
                std::uint64_t txn = 0;
                std::memcpy(&txn, node->key, sizeof txn);
                newestHere = std::max(newestHere, txn);
                continue;
            }
            if (!node || !(node->flags & kSubData) || (node->flags & kBigData) || node->dataSize != kDbRecord)
                continue;
            const int box = boxOfName(*node);
            if (box <= 0)
                continue;
            BoxRoot root;
            std::uint64_t at = 0;
            std::memcpy(&root.leafPages, node->data + 16, sizeof root.leafPages);
            std::memcpy(&root.entries, node->data + kDbEntries, sizeof root.entries);
            std::memcpy(&at, node->data + kDbRoot, sizeof at);
            rootsOf[box].emplace(at, root);
        }
        if (newestHere > newestTxn) {
            newestTxn = newestHere;
            freedNow = freedHere;
        }
    }
    Tree tree;
    tree.freed.insert(freedNow.begin(), freedNow.end());
    for (const auto &[box, roots] : rootsOf) {
        std::vector<std::vector<std::uint64_t>> sound;   // the leaves of each root that reads whole
        std::vector<std::vector<std::uint64_t>> unfreed; // of those, the ones no free list names
        for (const auto &[at, root] : roots) {
            std::vector<std::uint64_t> leaves;
            std::unordered_set<std::uint64_t> seen;
            if (!file.walk(at, leaves, seen) || leaves.size() != root.leafPages)
                continue;
            if (entriesOn(file, leaves) != root.entries)
                continue;
            if (!tree.freed.count(at))
                unfreed.push_back(leaves);
            sound.push_back(std::move(leaves));
        }
        std::vector<std::vector<std::uint64_t>> &left = unfreed.size() == 1 ? unfreed : sound;
        if (left.size() != 1)
            continue;
        tree.leaves[box] = std::move(left.front());
        tree.whole.insert(box);
    }
    return tree;
}

// Whether the stored bytes are a record of `def` under `id`, as a read through the store checks it.
bool isRecordOf(const EntityDef &def, std::int64_t id, const char *stored, std::size_t size)
{
    if (size < kChecksumBytes)
        return false;
    const std::size_t bytes = size - kChecksumBytes;
    std::uint32_t kept = 0;
    std::memcpy(&kept, stored + bytes, sizeof kept);
    if (kept != recordChecksum(def.id, IdKey(id), stored, bytes))
        return false;
    try {
        const RecordView view(stored, bytes);
        if (view.has(1) && view.getLong(1) != id)
            return false;
        readWholeRecord(def, view);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// The id a record names in its own id field, or 0 when it names none that reads.
std::int64_t namedId(const char *stored, std::size_t size)
{
    if (size <= kChecksumBytes)
        return 0;
    try {
        const RecordView view(stored, size - kChecksumBytes);
        return view.has(1) ? view.getLong(1) : 0;
    } catch (const std::exception &) {
        return 0;
    }
}

struct Chosen {
    ScanPlace place;
    const char *bytes;
    std::size_t size; // without the checksum
};

Result<PageScanSummary> scan(const QString &path, const std::vector<const EntityDef *> &entities,
                             const PageScanPolicy &policy,
                             const std::function<void(const ScannedRecord &)> &each)
{
    QFile qfile(path);
    if (!qfile.open(QIODevice::ReadOnly))
        return makeError(errors::kOpen, QStringLiteral("Cannot read %1.").arg(path));
    PageScanSummary summary;
    if (qfile.size() < 1024)
        return summary;
    const uchar *mapped = qfile.map(0, qfile.size());
    if (!mapped)
        return makeError(errors::kOpen, QStringLiteral("Cannot map %1.").arg(path));
    DataFile file(reinterpret_cast<const char *>(mapped), std::uint64_t(qfile.size()));
    file.findPageSize();
    summary.pages = std::int64_t(file.pages());

    std::map<int, const EntityDef *> byId;
    for (const EntityDef *def : entities)
        byId.emplace(def->id, def);

    // The trees of the header pages, the newer first; the free list only from the newer of two
    // that both read (a lone header may be the older one, whose freed pages were used again).
    std::vector<Header> headers;
    for (const std::uint64_t offset : {std::uint64_t(0), file.pageSize()})
        if (auto h = file.header(offset, file.pageSize()))
            headers.push_back(*h);
    std::sort(headers.begin(), headers.end(),
              [](const Header &a, const Header &b) { return a.txnId > b.txnId; });
    summary.headersRead = int(headers.size());
    std::vector<Tree> trees;
    for (std::size_t i = 0; i < headers.size(); ++i)
        trees.push_back(treeOf(file, headers[i], i == 0 && headers.size() == 2));
    if (trees.empty())
        trees.push_back(treeFromPages(file));
    std::set<int> whole = trees.empty() ? std::set<int>{} : trees.front().whole;
    summary.boxesWhole = std::int64_t(whole.size());

    // Every leaf page once, with the box a tree gave it and its place.
    struct Leaf {
        ScanPlace place;
        int box;
    };
    std::map<std::uint64_t, Leaf> leaves;
    for (std::size_t t = 0; t < trees.size(); ++t)
        for (const auto &[box, pages] : trees[t].leaves)
            for (const std::uint64_t number : pages)
                leaves.emplace(number, Leaf{t == 0 ? ScanPlace::NewestTree : ScanPlace::OlderTree, box});
    const std::unordered_set<std::uint64_t> noneFreed;
    const std::unordered_set<std::uint64_t> &freed = trees.empty() ? noneFreed : trees.front().freed;
    for (std::uint64_t number = 0; number < file.pages(); ++number) {
        const char *p = file.page(number);
        if (!p || leaves.count(number))
            continue;
        const std::uint16_t flags = DataFile::flagsOf(p);
        if ((flags & kLeafPage) && !(flags & (kLeaf2Page | kSubPage | kMetaPage | kOverflowPage)))
            leaves.emplace(number,
                           Leaf{freed.count(number) ? ScanPlace::FreedPage : ScanPlace::LoosePage, 0});
    }
    summary.leafPages = std::int64_t(leaves.size());
    std::map<int, std::unordered_set<std::uint64_t>> newestLeaves; // by box
    if (!trees.empty())
        for (const auto &[box, pages] : trees.front().leaves)
            newestLeaves[box].insert(pages.begin(), pages.end());

    std::map<std::pair<int, std::int64_t>, Chosen> chosen;
    std::set<std::pair<int, std::int64_t>> leftOut;
    std::vector<std::size_t> offsets;
    std::vector<const EntityDef *> candidates;
    // The leaves of the newest tree first: a box whose newest tree holds a node that is none of
    // its records (a damaged key, a leaf of another tree) is not taken as whole, and its
    // records found elsewhere count then.
    for (const bool newest : {true, false}) {
        for (const auto &[number, leaf] : leaves) {
            if ((leaf.place == ScanPlace::NewestTree) != newest)
                continue;
            const char *p = file.page(number);
            if (!file.nodeOffsets(p, offsets))
                continue;
            for (const std::size_t offset : offsets) {
                const auto node = file.leafNode(p, offset);
                const auto notOfTheTree = [&] {
                    if (newest)
                        whole.erase(leaf.box);
                };
                if (!node || node->keySize != 8 || (node->flags & (kSubData | kDupData))) {
                    notOfTheTree();
                    continue;
                }
                const MDB_val key{8, const_cast<char *>(node->key)};
                std::int64_t id = idOf(key);
                if (id <= 0 || id > kLargestId) {
                    // A damaged key: the record may still name its own id.
                    id = namedId(node->data, node->dataSize);
                    notOfTheTree();
                    if (id <= 0 || id > kLargestId)
                        continue;
                }
                // The box a tree named first, then each box in turn (the checksum covers the box's
                // id): a tree may reach a leaf of another (a damaged child pointer).
                candidates.clear();
                if (leaf.box != 0)
                    if (const auto it = byId.find(leaf.box); it != byId.end())
                        candidates.push_back(it->second);
                if (node->dataSize > kChecksumBytes) {
                    // The box whose slot count the record's vtable has first: a record written with
                    // an older model of its box may have fewer slots, so the others follow.
                    int vtable = -1;
                    try {
                        vtable = RecordView(node->data, node->dataSize - kChecksumBytes).vtableBytes();
                    } catch (const std::exception &) {
                    }
                    if (vtable >= 0) {
                        for (const auto &[entityId, def] : byId)
                            if (entityId != leaf.box && 4 + 2 * (def->lastPropertyId + 1) == vtable)
                                candidates.push_back(def);
                        for (const auto &[entityId, def] : byId)
                            if (entityId != leaf.box && 4 + 2 * (def->lastPropertyId + 1) != vtable)
                                candidates.push_back(def);
                    }
                }
                const EntityDef *def = nullptr;
                for (const EntityDef *c : candidates)
                    if (isRecordOf(*c, id, node->data, node->dataSize)) {
                        def = c;
                        break;
                    }
                if (!def) {
                    notOfTheTree();
                    // Under a key damaged within the range of ids: the record checked under the id
                    // it names, which its checksum covers.
                    const std::int64_t named = namedId(node->data, node->dataSize);
                    if (named <= 0 || named > kLargestId || named == id)
                        continue;
                    for (const EntityDef *c : candidates)
                        if (isRecordOf(*c, named, node->data, node->dataSize)) {
                            def = c;
                            id = named;
                            break;
                        }
                    if (!def)
                        continue;
                }
                const std::pair<int, std::int64_t> at{def->id, id};
                // A record of another box than the tree's that reached its leaf: where its own box's
                // newest tree reaches the leaf too, the other tree is the damaged one; else it stands
                // as one found on a page no tree reaches.
                ScanPlace place = leaf.place;
                if (leaf.box != 0 && def->id != leaf.box && leaf.place < ScanPlace::LoosePage) {
                    notOfTheTree();
                    const auto own = newestLeaves.find(def->id);
                    place = own != newestLeaves.end() && own->second.count(number) ? ScanPlace::NewestTree
                                                                                   : ScanPlace::LoosePage;
                }
                // A box whose newest tree read whole holds exactly its records: a version elsewhere
                // is one it replaced or removed.
                if (place != ScanPlace::NewestTree && whole.count(def->id))
                    continue;
                if (place == ScanPlace::FreedPage &&
                    !(policy.fromFreedPages && policy.fromFreedPages(def->id))) {
                    leftOut.insert(at);
                    continue;
                }
                const Chosen found{place, node->data, node->dataSize - kChecksumBytes};
                const auto it = chosen.find(at);
                if (it == chosen.end()) {
                    chosen.emplace(at, found);
                    continue;
                }
                Chosen &held = it->second;
                if (found.place < held.place) {
                    held = found;
                } else if (found.place == held.place &&
                           (found.size != held.size ||
                            std::memcmp(found.bytes, held.bytes, found.size) != 0)) {
                    ++summary.versionsDiffering;
                    if (policy.prefer &&
                        policy.prefer(def->id, QByteArrayView(found.bytes, qsizetype(found.size)),
                                      QByteArrayView(held.bytes, qsizetype(held.size))))
                        held = found;
                }
            }
        }
    }
    summary.boxesWhole = std::int64_t(whole.size());
    for (const auto &at : leftOut)
        if (!chosen.count(at))
            ++summary.freedLeftOut;
    for (const auto &[at, found] : chosen) {
        each(ScannedRecord{at.first, at.second, QByteArrayView(found.bytes, qsizetype(found.size)),
                           found.place});
        ++summary.records;
    }
    return summary;
}

} // namespace pagescan

Result<PageScanSummary> scanDataFile(const QString &path, const std::vector<const EntityDef *> &entities,
                                     const PageScanPolicy &policy,
                                     const std::function<void(const ScannedRecord &)> &each)
{
    return pagescan::scan(path, entities, policy, each);
}

} // namespace zelu::store

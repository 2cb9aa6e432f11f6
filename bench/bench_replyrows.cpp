// Reading the waiting online orders out of a reply that does not read whole, as the pipeline does
// on the event loop every five seconds: rows whose brackets were left open, rows whose remark
// escapes its own closing quote, and a reply of whole rows read row by row (a reply cut at the
// size the terminal reads). The time grows with the reply's length, not with its square: a
// 2.7 MB reply of broken rows is read in well under a second (goal: under 100 ms).
#include "cloud/replyrows.h"

#include <benchmark/benchmark.h>

using namespace zelu;

namespace
{

enum class Damage { None, OpenBracket, EscapedQuote };

// A reply of `rows` rows of about 340 bytes, every second one damaged as `damage` says.
QByteArray reply(int rows, Damage damage)
{
    QByteArray body = R"({"data":[)";
    for (int i = 0; i < rows; ++i) {
        const bool broken = damage != Damage::None && i % 2 == 1;
        if (i > 0)
            body += ',';
        body +=
            R"({"orderid":"5","orderguid":"g)" + QByteArray::number(i) +
            R"(","barcode":"1001","qty":1,"optionselected":"[{\"guid\":\"g1\",\"choices\":[{\"guid\":\"c1\"},{\"guid\":\"c2\"}]}]","remark":"ไม่ใส่ผัก },{ [)" +
            (broken && damage == Damage::EscapedQuote ? R"(\")" : "") +
            R"(","orderdatetime":"2026-12-14 11:00:00","istakeaway":0,"price":"50","amount":)" +
            (broken && damage == Damage::OpenBracket ? "[0}" : "0}");
    }
    return body + "]}";
}

void readRows(benchmark::State &state, Damage damage)
{
    const QByteArray body = reply(int(state.range(0)), damage);
    std::size_t rows = 0;
    for (auto _ : state) {
        Result<cloud::ReplyRows> read = cloud::readReplyRows(body, damage == Damage::None);
        if (!read) {
            state.SkipWithError("the reply was refused");
            return;
        }
        rows = read->rows.size() + read->unread.size();
        benchmark::DoNotOptimize(read);
    }
    state.counters["rows"] = double(rows);
    state.counters["MB"] = double(body.size()) / 1e6;
    state.SetBytesProcessed(qint64(state.iterations()) * body.size());
    state.SetComplexityN(state.range(0));
}

void BM_ReplyRowsOpenBrackets(benchmark::State &state)
{
    readRows(state, Damage::OpenBracket);
}

void BM_ReplyRowsEscapedQuotes(benchmark::State &state)
{
    readRows(state, Damage::EscapedQuote);
}

void BM_ReplyRowsWholeRowByRow(benchmark::State &state)
{
    readRows(state, Damage::None);
}

} // namespace

BENCHMARK(BM_ReplyRowsOpenBrackets)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplyRowsEscapedQuotes)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplyRowsWholeRowByRow)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

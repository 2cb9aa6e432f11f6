#pragma once

#include "posholdprocessmodel.h"

#include "store/entities/buffetmodeobjectboxstruct.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <vector>

namespace zelu
{

// Every open order of the terminal, one entry per hold code, for the life of the process.
// The first 50 entries are the slots "0" to "49" in that order; table orders ("T-" and the
// table number) follow. Entries are appended or replaced in place, never removed, so a position
// once found stays valid; a deque keeps references to entries valid across appends.
std::deque<PosHoldProcessModel> &posHoldProcessResult();

// Builds the list once the store has opened: the 50 held-bill slots, each with the number of
// command rows stored under its code, then a table order per table-state row ("T-" and its
// number), an existing entry of that code refreshed from the row; then the payments kept for
// open orders join them again (restoreTenders). Called again it adds no second set of slots.
void loadPosHoldProcess();

// Makes loadPosHoldProcess run when the store opens, and has the master-data apply tell the
// product facts of the replays which products it changed; start-up calls it before opening the
// store.
void installOrderEngine();

// Position of the first entry whose code equals `code` exactly, or -1.
int findPosHoldProcessResultIndex(const QString &code);
// Position, in that entry's computed order, of the first line whose guid is the entry's
// activeLineGuid; -1 when no entry has the code or no line matches.
int findActiveLineIndex(const QString &code);

// An open order that left its slot from outside the sale screen: a staff device billed its table,
// freed it, or moved or merged its guests onto another table. A screen that showed the slot before
// the order left never works on it again: it goes where the order went, or to a fresh sale, and
// tells the cashier why. Departures are numbered in one sequence for the life of the process.
struct HoldDeparture {
    std::uint64_t sequence = 0; // 0: none
    QString wentTo;             // the slot the order went to, "" when it ended
    QString notice;             // what the cashier is told, translated
};
// Notes that the order of `holdCode` left it (for `wentTo`, or ended when that is empty).
void noteOrderLeftHold(const QString &holdCode, const QString &wentTo, const QString &notice);
// The number of the latest departure of any slot: a screen that shows a slot from now on knows
// every later departure of it.
std::uint64_t lastHoldDeparture();
// The first departure of `holdCode` numbered after `since`; sequence 0 when none.
HoldDeparture holdDepartureAfter(const QString &holdCode, std::uint64_t since);

// The buffet packages the sale screen offers; the main menu replaces the list from the store
// each time it opens.
std::vector<BuffetModeObjectBoxStruct> &buffetModeLists();
// Position of the first buffet package with that code, or -1.
int findBuffetModeIndex(const QString &code);

} // namespace zelu

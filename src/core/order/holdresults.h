#pragma once

#include "posholdprocessmodel.h"

#include "store/entities/buffetmodeobjectboxstruct.h"

#include <QString>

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

// The buffet packages the sale screen offers; the main menu replaces the list from the store
// each time it opens.
std::vector<BuffetModeObjectBoxStruct> &buffetModeLists();
// Position of the first buffet package with that code, or -1.
int findBuffetModeIndex(const QString &code);

} // namespace zelu

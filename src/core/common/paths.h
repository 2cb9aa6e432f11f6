#pragma once

#include <QString>

namespace zelu::paths {

// Where the terminal keeps its files. ZELUPOS_DATA_DIR overrides the platform's location, so a
// test or a demo runs in a folder of its own.
QString documentsDir();
QString tempDir();
// The folder that holds "language.json" and the pictures shipped with the program.
// ZELUPOS_ASSETS_DIR overrides it.
QString assetsDir();
QString assetPath(const QString &relative); // relative to assetsDir(), "assets/" prefix allowed

// The data folder holds bills, customer phone numbers and password hashes: it and everything in
// it are the owner's only. Sets the process's file-creation mask so that every folder made from
// now on is 0700 and every file 0600, and brings what an earlier run left in the data and
// temporary folders to those modes (symbolic links are not followed). A write past the process's
// file-size limit fails from now on rather than ending the process. Start-up calls it first.
void protectDataFolder();
// Brings one folder tree to 0700 folders and 0600 files.
void restrictToOwner(const QString &folder);

} // namespace zelu::paths

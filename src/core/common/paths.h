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

} // namespace zelu::paths

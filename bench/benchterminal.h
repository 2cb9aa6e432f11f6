#pragma once

// A terminal's store as the screen benchmarks start from: opened for a shop, as at a start, with
// the order engine installed and a catalogue stored.

#include "common/appstate.h"
#include "order/holdresults.h"
#include "store/box.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/storeopen.h"

#include <QFile>
#include <QString>

#include <vector>

namespace zelu::bench
{

// Opens the store of shop `shopId` in `folder` and stores `products` in it, their ids filled in.
// A benchmark cannot go on without them, so a failure ends the program.
inline void openTerminalWith(const QString &folder, const QString &shopId,
                             std::vector<ProductBarcodeObjectBoxStruct> &products)
{
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(folder));
    appState().shopId = shopId;
    installOrderEngine();
    if (!objectBoxInit(terminalModel()).ok())
        qFatal("store did not open");
    if (!objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().putMany(products).ok())
        qFatal("catalogue not stored");
}

} // namespace zelu::bench

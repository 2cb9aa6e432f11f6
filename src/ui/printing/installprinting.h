#pragma once

namespace zelu::printing
{

// Wires printing into the running terminal: the spooler and built-in printer transports, the
// 1-second print-queue tick, and the printer list from the settings. Called once at start-up,
// after the settings store is open; the printer list is reloaded again when a shop is loaded.
void installPrinting();

} // namespace zelu::printing

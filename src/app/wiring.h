#pragma once

namespace zelu::app {

// Connects the subsystems that meet through hooks: printing, payment, card terminal and QR,
// sign-in and menu, synchronisation and uploads, the local network service. Runs once, after
// the start-up steps have opened the settings, before the root view is shown.
void installSubsystems();

} // namespace zelu::app

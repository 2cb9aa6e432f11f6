/*
 * Keeps the process-wide sync flags and hooks as function-local statics, built on first use.
 * Routes the network check through the hook when one is set.
 */
#include "syncstate.h"

#include "common/errorreport.h"

namespace zelu::cloud
{

SyncState &syncState()
{
    static SyncState state;
    return state;
}

SyncHooks &syncHooks()
{
    static SyncHooks hooks;
    return hooks;
}

void probeNetwork(QObject *context, std::function<void(Result<bool>)> done)
{
    // An empty hook falls back to hasNetwork.
    if (syncHooks().probeNetwork)
        syncHooks().probeNetwork(context, std::move(done));
    else
        hasNetwork(context, std::move(done));
}

} // namespace zelu::cloud

/// Calling an entry point that may be only an unimplemented stub. Some
/// platforms export entry points that raise an exception instead of doing
/// their work (Wine does so for part of the Configuration Manager); such an
/// entry point must count as missing, not end the process.
#pragma once

/// Runs `pfnCall(pContext)`, which calls one entry point. False when the entry
/// point turned out to be an unimplemented stub: the call was abandoned and
/// wrote nothing the caller can rely on. A C++ exception from the call passes
/// through and leaves no guard behind. The jump back skips every frame between
/// here and the stub, so only entry points that run no code of others (class
/// or co-installers, callbacks that hold resources) may be called this way.
bool CallEntryPoint(void (*pfnCall)(void*), void* pContext);

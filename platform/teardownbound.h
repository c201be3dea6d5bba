#pragma once

namespace orlet {

class Session;

// Called once the run loop has ended and the value is handed over: from here on, the desktop
// connection's teardown may take only a bounded time before the process ends with exit code 0.
void BoundTeardown(const Session& session);

} // namespace orlet

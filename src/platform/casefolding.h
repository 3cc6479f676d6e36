// The system's case tables, read by the backend of the system the build is for and handed to
// the core's case folding (util/casefold.h). Making the system's backend does it
// (CreateSystemPlatform, and the fake backend over it); a program or test that compares
// names without making one calls this first.
#pragma once

namespace tidro {

void UseSystemCaseFolding();

}  // namespace tidro

#pragma once
// The release this build makes: the build defines both from CMakeLists.txt's project()
// and NEWS.md's newest entry, so no source types them.
#if !defined(ZORPLIN_VERSION) || !defined(ZORPLIN_RELEASE_DATE)
#error "ZORPLIN_VERSION and ZORPLIN_RELEASE_DATE come from the build (zorplin_program)"
#endif

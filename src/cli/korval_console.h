// korval x's console (korval_console.cpp), which korval links in place of
// molv's behind the extractor's console calls.
#pragma once

// The error of the first write of the console that failed, which lost what
// followed; 0 when every byte arrived.
namespace dos::linuxhost {

int hostConsoleLost();

} // namespace dos::linuxhost

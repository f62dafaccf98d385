#pragma once
// Windows only: the system's own text for a Win32 error code, for messages and logs.
#include <string>

namespace xiema {

// "The system cannot find the file specified. (error 2)", in UTF-8.
std::string Win32ErrorText(unsigned long error);

} // namespace xiema

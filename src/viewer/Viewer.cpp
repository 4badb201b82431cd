/*
 * Hands out two contact texts that build-time macros set, so both macros must be defined.
 */
#include "viewer/Viewer.h"

namespace vorn {

std::string_view ContactEmail() { return VORN_CONTACT_EMAIL; }
std::string_view WebAddress() { return VORN_WEB_ADDRESS; }

}  // namespace vorn

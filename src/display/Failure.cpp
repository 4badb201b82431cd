#include "display/Failure.h"

namespace vorn {

bool IsKnownFailureCode(int code) {
  switch (code) {
    case 5: case 7: case 52: case 53: case 54: case 55: case 57: case 62: case 63:
    case 64: case 67: case 68: case 70: case 71: case 72: case 75: case 76:
      return true;
    default:
      return false;
  }
}

}  // namespace vorn

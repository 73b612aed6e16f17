/*
 * Joins place and cause as "where: what", or keeps just the part that isn't empty.
 */
#include "kengine/core/Exception.h"

namespace KEngine {

Exception::Exception(const char* where, const char* what) {
  KString w(where), t(what);
  if (w.IsEmpty()) message = t;
  else if (t.IsEmpty()) message = w;
  else message = KString::Concat(KString::Concat(w, ": "), t);
}

}  // namespace KEngine

#include <ql/TaggableObject.h>

namespace QL {

// Out of line so that the class has one home for its virtual table.
LTaggableObject::~LTaggableObject() = default;

} // namespace QL

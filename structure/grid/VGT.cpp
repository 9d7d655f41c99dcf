/*
 * Instantiates VGT once for seven value types, matching the header's extern template declarations.
 */
#include "structure/grid/VGT.h"

namespace tessaro {

template class VGT<bool>;
template class VGT<unsigned char>;
template class VGT<short>;
template class VGT<unsigned short>;
template class VGT<int>;
template class VGT<float>;
template class VGT<double>;

}  // namespace tessaro

// Compiled only by the include_direction test, which expects it to fail: the store sits below
// the order engine, so an order header is out of the store's reach.
#include "order/billnumber.h"

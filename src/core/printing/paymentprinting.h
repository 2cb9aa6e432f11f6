#pragma once

namespace zelu::printing
{

// Hands a completed payment's bill, and its copy, to the bill print: the payment screen's print
// hooks as the terminal runs them.
void installPaymentPrinting();

} // namespace zelu::printing

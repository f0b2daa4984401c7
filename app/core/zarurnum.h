// zarurnum: number texts of the utility unit.
#pragma once

#include <string>

// A number as a plain decimal, never in exponent form ("0.00001", not
// "1e-05"): the shortest text that reads back as the value, or with
// `significantDigits` the value rounded to that many significant digits;
// no trailing zeros after the point. Not-a-number and the infinities keep
// their names.
std::string PlainDecimalText(double value, int significantDigits = 0);

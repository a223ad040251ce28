/*
 * Runs data::formatNumberMask over a table of values and masks in a German locale, then once in
 * the C locale, comparing the exact text.
 */
#include "data/NumberFormat.h"

#include <gtest/gtest.h>

namespace {

struct MaskCase {
    double value;
    const char* mask;
    const char* text;
};

} // namespace

TEST(NumberMask, FormatsTheMasksOfFormsAndReportsInTheGermanLocale) {
    const QLocale de(QLocale::German, QLocale::Germany);
    // Halves round away from zero: -2.5 gives -3, and 2.675, whose double lies just below it, must
    // still give 2,68. -0.4 rounds to 0 without a minus sign.
    const MaskCase cases[] = {
        {9.5, "##0.0#", "9,5"},      {10.25, "##0.0#", "10,25"},  {10.0, "##0.0#", "10,0"},
        {0.0, "##0.0#", "0,0"},      {10.257, "##0.0#", "10,26"}, {9.6, "##0", "10"},
        {9.4, "##0", "9"},           {0.5, "##0", "1"},           {-0.4, "##0", "0"},
        {-2.5, "##0", "-3"},         {2.675, "#0.00", "2,68"},    {3.0, "#0.00", "3,00"},
        {0.5, "##.##", ",5"},        {12.1, "##.##", "12,1"},     {1234567.891, "#,##0.00", "1.234.567,89"},
        {999.5, "#,##0", "1.000"},   {5, "0000", "0005"},         {9.95, "0.0", "10,0"},
        {101.3, "####0.0", "101,3"}, {7, "0 Ringe", "7 Ringe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data::formatNumberMask(c.value, c.mask, de), QString::fromUtf8(c.text))
            << c.value << " " << c.mask;
    // The same value and mask gave "9,5" above: the separator comes from the locale, not the mask.
    EXPECT_EQ(data::formatNumberMask(9.5, "##0.0#", QLocale::c()), "9.5");
}

/*
 * Checks which state numberValidator() gives for finished numbers, for beginnings that more typing
 * could complete, and for texts it refuses.
 */
#include "modules/manufacturingdb/dialogs/NumberValidator.h"

#include <QValidator>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

TEST(NumberValidatorTest, AcceptsNumbersAndTheirBeginnings)
{
    std::unique_ptr<QValidator> validator(numberValidator());
    // Without a parent nothing else owns the validator, so the unique_ptr may delete it.
    EXPECT_EQ(validator->parent(), nullptr);
    const struct {
        const char* text;
        QValidator::State state;
    } cases[] = {
        {"12", QValidator::Acceptable},   {"-0.5", QValidator::Acceptable}, {"+.5", QValidator::Acceptable},
        {"1e-3", QValidator::Acceptable}, {"2.5E+10", QValidator::Acceptable},
        {"-", QValidator::Intermediate},  {"1e", QValidator::Intermediate}, {"3.", QValidator::Intermediate},
        {"abc", QValidator::Invalid},     {"1,5", QValidator::Invalid},     {"1e5x", QValidator::Invalid},
    };
    for (const auto& c : cases) {
        // validate() takes both arguments by non-const reference, so each case needs its own text
        // and position variables.
        QString text = QString::fromLatin1(c.text);
        int position = 0;
        EXPECT_EQ(validator->validate(text, position), c.state) << c.text;
    }
}

}  // namespace
}  // namespace tessaro

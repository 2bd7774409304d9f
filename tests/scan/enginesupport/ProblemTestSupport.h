// What the problem-record suites share: two records compared field by field, for the
// stored layout and the results file alike.
#pragma once

#include <gtest/gtest.h>

#include "scan/Problem.h"

namespace scantest {

// Every field a record stores; the backup holder is the caller's to check (it is never stored).
inline void ExpectSameProblem(const CProblem& a, const CProblem& b) {
    EXPECT_EQ(a.m_nEntryType, b.m_nEntryType);
    EXPECT_EQ(a.m_bChecked, b.m_bChecked);
    EXPECT_EQ(a.m_strKey, b.m_strKey);
    EXPECT_EQ(a.m_strValueName, b.m_strValueName);
    EXPECT_EQ(a.m_strValueData, b.m_strValueData);
    EXPECT_EQ(a.m_strAltKey, b.m_strAltKey);
    EXPECT_EQ(a.m_b32Bit, b.m_b32Bit);
    EXPECT_EQ(a.m_arrDetails, b.m_arrDetails);
}

}  // namespace scantest

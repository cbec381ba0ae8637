#pragma once
// The two profiles that test_profile_kill and its saver take turns writing.
// They differ in length and in every field, so a cut or mixed file shows.
#include "model/CompanyProfileFile.h"

namespace mervane::testing {

inline const ProfileFields kVersionA{"บริษัท ตัวอย่าง จำกัด", "12 หมู่ 3", "1234567890", "1234567890123", "5", "27"};
inline const ProfileFields kVersionB{"ห้างหุ้นส่วน ทดลอง",
                                     "99/1 ถนนสุขุมวิท แขวงคลองเตย เขตคลองเตย กรุงเทพฯ 10110",
                                     "9876543210",
                                     "3100500123456",
                                     "123",
                                     "4567"};

} // namespace mervane::testing

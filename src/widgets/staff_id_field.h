#pragma once

class QLineEdit;

// Applies the Staff ID formatter (utils/staff_id.h) to every edit the user makes in `field`.
void attachStaffIdFormatter(QLineEdit* field);

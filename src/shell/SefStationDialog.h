#pragma once
// The questions asked the first time a station is exported: where it stands, where its record
// comes from, and how far its clock is from UTC.
struct SefStation;
class QWidget;

/// Shows the dialog filled from `station`; true and `station` updated when the operator
/// accepted valid entries.
bool RunSefStationDialog(QWidget* parent, SefStation& station);

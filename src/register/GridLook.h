#pragma once

class TADOQuery;
class TDBGrid;
struct TGridCell;

// The look shared by the striped, sortable list grids: rows in two alternating colours, and a
// heading click that sorts the loaded rows and marks the heading.
void stripeCell(TGridCell& cell);
void sortByTitle(TDBGrid& grid, TADOQuery& query, int column);

// The workbook reader of the import, started by the program for every workbook it opens:
//   vorlix-xlsread SHEET < workbook.xls > stream
// It runs FreeXL under limits of time and memory, away from the program, which checks the stream.

#include "platform/excel/XlsReader.h"

int main(int argc, char** argv)
{
    return xls::readerMain(argc, argv);
}

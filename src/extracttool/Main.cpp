/*
 * Hands the command line to the extract tool and returns its status as the exit status of the
 * process.
 */
#include "extracttool/ExtractCommand.h"

int main (int argc, char** argv)
{
    return quillotone::extracttool::extractToolMain (argc, argv);
}

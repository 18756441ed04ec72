#pragma once

class CheckReport;

// config.xml as the program would read it: the document, the five pick lists, a city for every
// province, empty entries and a stored sendDateTime; then whether the program may save it in its
// folder, as it does after every send.
void checkConfigXml(CheckReport& report);

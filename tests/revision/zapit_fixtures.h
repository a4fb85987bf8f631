// Small made-up zapit files in both layouts, shared by the converter and resolver tests.
#pragma once

#include <string>

namespace quorvel::testing {

// The old layout: the sat has no position, transponders have no inversion, and channels carry
// four-digit service_type values and a channel_nr.
inline const std::string services_old =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<zapit>\n"
    "\t<sat name=\"Example Sat\" diseqc=\"1\">\n"
    "\t\t<transponder id=\"0401\" onid=\"0001\" frequency=\"11836\" symbol_rate=\"27500\" fec_inner=\"4\" polarization=\"1\">\n"
    "\t\t\t<channel service_id=\"6d66\" name=\"Example TV\" service_type=\"0001\" channel_nr=\"0\"/>\n"
    "\t\t\t<channel service_id=\"6d67\" name=\"Zweites Beispiel\" service_type=\"0002\" channel_nr=\"0\"/>\n"
    "\t\t</transponder>\n"
    "\t\t<transponder id=\"0402\" onid=\"0085\" frequency=\"12109\" symbol_rate=\"27500\" fec_inner=\"5\" polarization=\"0\">\n"
    "\t\t\t<channel service_id=\"2ee3\" name=\"Radio Eins\" service_type=\"0002\" channel_nr=\"0\"/>\n"
    "\t\t\t<channel service_id=\"0a0b\" name=\"M\x94we &amp; Co\" service_type=\"0019\" channel_nr=\"0\"/>\n"
    "\t\t</transponder>\n"
    "\t</sat>\n"
    "</zapit>\n";

// The new layout: the sat has a position, transponders have inversion, and service_type has two
// digits with no channel_nr. A second sat's transponder 1001 holds another channel named Example
// TV under id 0001, so the name alone never picks one channel. Channel 0a0b's name holds a high
// byte and an escaped ampersand.
inline const std::string services_new =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<zapit>\n"
    "\t<sat name=\"Example Sat\" diseqc=\"1\" position=\"0\">\n"
    "\t\t<transponder id=\"0401\" onid=\"0001\" frequency=\"11836\" inversion=\"0\" symbol_rate=\"27500\" fec_inner=\"5\" polarization=\"1\">\n"
    "\t\t\t<channel service_id=\"6d66\" name=\"Example TV\" service_type=\"01\"/>\n"
    "\t\t\t<channel service_id=\"6d67\" name=\"Zweites Beispiel\" service_type=\"02\"/>\n"
    "\t\t</transponder>\n"
    "\t\t<transponder id=\"0402\" onid=\"0085\" frequency=\"12109\" inversion=\"0\" symbol_rate=\"27500\" fec_inner=\"7\" polarization=\"0\">\n"
    "\t\t\t<channel service_id=\"2ee3\" name=\"Radio Eins\" service_type=\"02\"/>\n"
    "\t\t\t<channel service_id=\"0a0b\" name=\"M\x94we &amp; Co\" service_type=\"19\"/>\n"
    "\t\t</transponder>\n"
    "\t</sat>\n"
    "\t<sat name=\"Second Sat\" diseqc=\"12\" position=\"192\">\n"
    "\t\t<transponder id=\"1001\" onid=\"0002\" frequency=\"10744\" inversion=\"1\" symbol_rate=\"22000\" fec_inner=\"5\" polarization=\"0\">\n"
    "\t\t\t<channel service_id=\"0001\" name=\"Example TV\" service_type=\"01\"/>\n"
    "\t\t</transponder>\n"
    "\t</sat>\n"
    "</zapit>\n";

// Channels of services_new; the third is written in other letter case (code page 437 umlaut included).
inline const std::string bouquets_new =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<zapit>\n"
    "\t<Bouquet name=\"Favourites\" hidden=\"0\" locked=\"0\">\n"
    "\t\t<channel serviceID=\"6d66\" name=\"Example TV\" tsid=\"0401\" onid=\"0001\" sat_position=\"0\"/>\n"
    "\t\t<channel serviceID=\"2ee3\" name=\"Radio Eins\" tsid=\"0402\" onid=\"0085\" sat_position=\"0\"/>\n"
    "\t\t<channel serviceID=\"0A0B\" name=\"M\x99WE &amp; CO\" tsid=\"0402\" onid=\"0085\" sat_position=\"0\"/>\n"
    "\t</Bouquet>\n"
    "\t<Bouquet name=\"Second\" hidden=\"0\" locked=\"0\">\n"
    "\t\t<channel serviceID=\"0001\" name=\"Example TV\" tsid=\"1001\" onid=\"0002\" sat_position=\"0\"/>\n"
    "\t\t<channel serviceID=\"6d67\" name=\"Zweites Beispiel\" tsid=\"0401\" onid=\"0001\" sat_position=\"0\"/>\n"
    "\t</Bouquet>\n"
    "</zapit>\n";

}  // namespace quorvel::testing

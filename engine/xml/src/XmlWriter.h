#pragma once
#include <string>

#include "kengine/xml/Xml.h"

// The whole document text as it is saved, with CR LF line ends: the
// declaration, an empty line and the tree. Empty for a null root.
std::string FormatXmlDocument(const Utility::XmlNode* root);

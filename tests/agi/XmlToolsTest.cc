/*
 * Checks that XmlTools::getElementNode skips comments and text to reach the next element sibling,
 * and that getElementContent gathers the text of an element and its descendants into a string the
 * caller frees with std::free.
 */
#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <cstdlib>
#include <string>

#include "agi/XmlTools.h"

namespace {

TEST(XmlTools, ElementWalkAndContent) {
  XmlTools::initParser();
  const std::string text = "<r><!-- c -->text<a>  </a><b/><c>x<d>y</d></c></r>";
  // With options 0 libxml2 keeps blank text nodes, which is why the two spaces inside a come back
  // as content.
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0);
  ASSERT_NE(doc, nullptr);
  xmlNodePtr root = xmlDocGetRootElement(doc);
  xmlNodePtr a = XmlTools::getElementNode(root->children);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(a->name), "a");
  char* blanks = XmlTools::getElementContent(a);
  EXPECT_STREQ(blanks, "  ");
  std::free(blanks);
  xmlNodePtr b = XmlTools::getElementNode(a->next);
  // The empty element b has no content and gives a null pointer, not an empty string, so there is
  // nothing to free.
  EXPECT_EQ(XmlTools::getElementContent(b), nullptr);
  xmlNodePtr c = XmlTools::getElementNode(b->next);
  char* all = XmlTools::getElementContent(c);
  EXPECT_STREQ(all, "xy");
  std::free(all);
  EXPECT_EQ(XmlTools::getElementNode(c->next), nullptr);
  EXPECT_EQ(XmlTools::getElementNode(nullptr), nullptr);
  EXPECT_EQ(XmlTools::getElementContent(nullptr), nullptr);
  xmlFreeDoc(doc);
}

}  // namespace

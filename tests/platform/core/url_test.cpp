// core::URL: parsing, combining with relative names (including names that try to climb out),
// normalising and the base-name helpers.
#include "platform/core/url.h"

#include <gtest/gtest.h>

#include "platform/core/exception.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"

namespace {

using core::URL;

// `absolute` goes to parse as its second argument. With true, a text without a scheme becomes a
// file URL; with false it stays a bare name with an empty scheme.
TEST(UrlTest, ParseAndText) {
    struct Case {
        const char16_t* text;
        bool absolute;
        const char16_t* scheme;
        const char16_t* path;
        const char16_t* full;
    } cases[] = {
        {u"file:///home/ib/Z7k5.z7d", true, u"file", u"/home/ib/Z7k5.z7d", u"file:///home/ib/Z7k5.z7d"},
        {u"K5SRVR://key/id/Config/root", true, u"k5srvr", u"key/id/Config/root", u"k5srvr://key/id/Config/root"},
        {u"/home/ib/", true, u"file", u"/home/ib/", u"file:///home/ib/"},
        {u"C:\\Bases\\Demo\\", true, u"file", u"C:\\Bases\\Demo\\", u"file://C:\\Bases\\Demo\\"},
        {u"version", false, u"", u"version", u"version"},
        // A one-letter "scheme" is a drive letter, never a scheme.
        {u"c://b", false, u"", u"c://b", u"c://b"},
    };
    // The scheme is folded to lower case while the path keeps its own case. The path is whatever
    // follows "://", which is why the file path starts with a slash and the k5srvr path,
    // "key/id/Config/root", does not.
    for (const Case& c : cases) {
        URL url = URL::parse(c.text, c.absolute);
        EXPECT_EQ(url.scheme(), c.scheme);
        EXPECT_EQ(url.path(), c.path);
        EXPECT_EQ(url.text(), c.full);
    }
}

TEST(UrlTest, EmptyUrl) {
    URL url;
    EXPECT_TRUE(url.empty());
    EXPECT_EQ(url.text(), u"");
    // A scheme alone is enough to make a URL non-empty, even when the path is empty.
    EXPECT_FALSE(URL(u"file", u"").empty());
    EXPECT_EQ(URL(u"file", u"x"), URL::parse(u"x"));
}

TEST(UrlTest, CombineResolvesRelativeNames) {
    // A base that ends in a separator is a folder. Otherwise its last name is dropped first, so
    // "/ib" with "DBNames" gives "/DBNames". Backslashes in the name turn into slashes, while
    // those in the base are kept. In "Config\sub\..\y" the ".." removes "sub", leaving "Config/y",
    // and a name that ends in ".." leaves a folder with its trailing separator.
    struct Case {
        const char16_t* base;
        const char16_t* name;
        const char16_t* expected;
    } cases[] = {
        {u"/ib/", u"Z7k5.z7d", u"/ib/Z7k5.z7d"},
        {u"C:\\ib\\", u"users.usr", u"C:\\ib\\users.usr"},
        {u"/ib/Z7k5.z7d", u"Z7k5.log", u"/ib/Z7k5.log"},  // no trailing separator: the last name goes
        {u"/ib", u"DBNames", u"/DBNames"},
        {u"/ib/", u"Config/./root", u"/ib/Config/root"},
        {u"/ib/", u"Config/../ConfigSave/x", u"/ib/ConfigSave/x"},
        {u"/ib/", u"Config\\sub\\..\\y", u"/ib/Config/y"},
        {u"/ib/", u"Config/", u"/ib/Config/"},
        {u"/ib/", u"Config/..", u"/ib/"},
        {u"/ib/", u"", u"/ib/"},
        {u"/ib/", u"a//b", u"/ib/a/b"},
    };
    for (const Case& c : cases) {
        URL combined = URL(u"file", c.base).combine(c.name);
        EXPECT_EQ(combined.path(), c.expected) << "base " << core::to_utf8(c.base) << " name " << core::to_utf8(c.name);
        EXPECT_EQ(combined.scheme(), u"file");
    }
}

TEST(UrlTest, CombineRefusesNamesThatLeaveTheFolder) {
    // A name is refused when it starts with either kind of separator or when its steps climb above
    // the base folder. "a/../../x" enters "a", returns to the folder and then leaves it, so
    // counting from left to right matters; "Config/../ConfigSave/x" above never goes below zero
    // and is accepted.
    const char16_t* names[] = {u"..", u"../users.usr", u"a/../../x", u"/etc/passwd", u"\\x", u"./../x"};
    for (const char16_t* name : names) {
        try {
            URL(u"file", u"/ib/Config/").combine(name);
            ADD_FAILURE() << "accepted " << core::to_utf8(name);
        } catch (const core::FileException& e) {
            EXPECT_EQ(e.code(), 4) << core::to_utf8(name);
        }
    }
}

TEST(UrlTest, CombineWithAnAbsoluteUrlGivesThatUrl) {
    URL other = URL::parse(u"k5srvr://key/id/Files/");
    // The base is ignored here, scheme included, so callers that must stay inside a folder cannot
    // count on combine refusing a name that carries its own scheme.
    EXPECT_EQ(URL(u"file", u"/ib/").combine(other), other);
}

TEST(UrlTest, Normalize) {
    // Unlike combine, normalizing does not throw on a path that climbs too far. A rooted path
    // drops the surplus step, so "/../a" gives "/a", and a relative one keeps it, so "../a/../b"
    // gives "../b".
    struct Case {
        const char16_t* path;
        const char16_t* expected;
    } cases[] = {
        {u"/a/b/../c", u"/a/c"},
        {u"/a/./b/", u"/a/b/"},
        {u"\\a\\\\b\\", u"/a/b/"},
        {u"/../a", u"/a"},
        {u"../a/../b", u"../b"},
        {u"a/b/..", u"a/"},
        {u"/", u"/"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(URL(u"file", c.path).normalized().path(), c.expected) << core::to_utf8(c.path);
    }
}

TEST(UrlTest, BaseNamesAndFolder) {
    URL url(u"file", u"/ib/Config/4a0fdf21.1a");
    EXPECT_EQ(url.baseName(), u"4a0fdf21.1a");
    EXPECT_EQ(url.baseNameWithoutExtension(), u"4a0fdf21");
    EXPECT_EQ(url.folder().path(), u"/ib/Config/");
    // Taking the folder of a folder goes one level up; the trailing separator does not count as an
    // empty last name.
    EXPECT_EQ(url.folder().folder().path(), u"/ib/");
    EXPECT_EQ(URL(u"file", u"/ib/").baseName(), u"");
    // Base names are compared without folder, extension or case, Cyrillic included. The whole name
    // must agree, so "metadata2" does not match "metadata".
    EXPECT_TRUE(URL::parse(u"Metadata", false).equalBase(u"metadata.pck"));
    EXPECT_TRUE(URL(u"file", u"/x/МЕТА.1").equalBase(URL::parse(u"мета", false)));
    EXPECT_FALSE(URL::parse(u"metadata2", false).equalBase(u"metadata"));
}

TEST(UrlTest, TrailingSeparatorAndNativePath) {
    EXPECT_TRUE(URL(u"file", u"/ib/").endsWithSeparator());
    EXPECT_TRUE(URL(u"file", u"C:\\ib\\").endsWithSeparator());
    EXPECT_FALSE(URL(u"file", u"/ib").endsWithSeparator());
    EXPECT_EQ(URL(u"file", u"\\ib\\Z7k5.z7d").nativePath(), "/ib/Z7k5.z7d");
    // Folding lowers the path as well, whereas parsing lowers just the scheme.
    EXPECT_EQ(URL::parse(u"File:///ib/A").foldedText(), u"file:///ib/a");
}

}  // namespace

namespace {

TEST(UrlTest, SerializeRoundTripAndDamagedBlocks) {
    // The last URL has quotes inside its text, which must be escaped in the written form and
    // restored on reading.
    const URL urls[] = {URL(), URL(u"file", u"/ib/Z7k5.z7d"), URL::parse(u"k5srvr://k/i/Config/"),
                        URL::parse(u"имя \"в\" кавычках", false)};
    for (const URL& url : urls) {
        core::ListOutStream out;
        url.serialize(out);
        core::ListInStream in(out.text());
        // The target already has contents, so reading back the empty URL must clear both the
        // scheme and the path.
        URL read(u"file", u"/previous");
        read.deserialize(in);
        EXPECT_EQ(read, url) << core::to_utf8(out.text());
    }
    {
        core::ListInStream in(u"{2,\"file\",\"/a\",\"later item\"}");
        URL read;
        read.deserialize(in);
        EXPECT_EQ(read, URL(u"file", u"/a")) << "items of a later version are skipped";
    }
    // In turn: a version of 0, a missing path, numbers where texts are needed, and a text where a
    // list is needed.
    for (const char16_t* text : {u"{0,\"file\",\"/a\"}", u"{1,\"file\"}", u"{1,2,3}", u"\"file\""}) {
        core::ListInStream in(text);
        URL read(u"file", u"/kept");
        EXPECT_THROW(read.deserialize(in), core::ListStreamException) << core::to_utf8(text);
        // A failed read leaves the old value in place, so nothing may be stored until both texts
        // have been read.
        EXPECT_EQ(read, URL(u"file", u"/kept"));
    }
}

}  // namespace

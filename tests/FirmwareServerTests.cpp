// The firmware server stand-in on its own: every switch answers as a failing real server would.

#include <gtest/gtest.h>

#include "support/FirmwareServerStandIn.h"

namespace
{
    // opened stays false and the body empty when no stream could be made, so a failed connection
    // can be told from an answer with an empty body. A declared length of -1 is also what a stream
    // reports when it doesn't know its length.
    struct Answer
    {
        bool opened = false;
        int status = 0;
        juce::int64 declaredLength = -1;
        juce::MemoryBlock body;
        double ms = 0;
    };

    // The status is written into the answer through the pointer handed to the options. The body is
    // read until the stream ends, and ms covers both the connection and the reading, so a stalled
    // body counts in it.
    Answer get (const juce::String& url, int timeoutMs = 1000)
    {
        Answer a;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                 .withConnectionTimeoutMs (timeoutMs)
                                 .withStatusCode (&a.status);

        if (auto stream = juce::URL (url).createInputStream (options))
        {
            a.opened = true;
            a.declaredLength = stream->getTotalLength();
            stream->readIntoMemoryBlock (a.body);
        }

        a.ms = juce::Time::getMillisecondCounterHiRes() - start;
        return a;
    }

    /** The raw answer, read over a plain socket until the server closes the connection. */
    juce::String rawGet (int port, const juce::String& path)
    {
        juce::StreamingSocket socket;

        if (! socket.connect ("127.0.0.1", port, 2000))
            return {};

        // Connection: close asks the server to end the connection after its answer, which is what
        // ends the reading loop early; otherwise it runs into the three-second wait.
        const auto request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        socket.write (request.toRawUTF8(), (int) request.getNumBytesAsUTF8());

        juce::MemoryOutputStream answer;
        char buffer[4096];

        while (socket.waitUntilReady (true, 3000) == 1)
        {
            const auto n = socket.read (buffer, sizeof (buffer), false);

            if (n <= 0)
                break;

            answer.write (buffer, (size_t) n);
        }

        return answer.toString();
    }

    // Inside the tests this name means the fixture, which is why the program's own class is
    // written orvik::FirmwareServer there. The fixture fills a new temporary folder with a
    // catalogue and an image; the path in the catalogue has to match the image file written, as a
    // client finds the image by it.
    class FirmwareServer : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            folder.createDirectory();
            folder.getChildFile ("firmware.xml").replaceWithText (
                FirmwareServerStandIn::catalogue ({ { "135", "Tonvela 5S (HK III)", "1.05", "fw/tonvela_5s_hk3_v1.05.bin" } }));
            folder.getChildFile ("fw").createDirectory();
            image.setSize (2048);

            for (size_t i = 0; i < image.getSize(); ++i)
                image[i] = (char) (i * 13);

            folder.getChildFile ("fw/tonvela_5s_hk3_v1.05.bin").replaceWithData (image.getData(), image.getSize());
        }

        void TearDown() override    { folder.deleteRecursively(); }

        juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("vask-server", {}, false) };
        juce::MemoryBlock image;
    };
}

TEST_F (FirmwareServer, ServesTheCatalogueAndImagesOnLoopback)
{
    EXPECT_TRUE (orvik::FirmwareServer::getBaseUrl().startsWith ("https://"));
    EXPECT_TRUE (orvik::FirmwareServer::getBaseUrl().endsWith ("/"));

    FirmwareServerStandIn server (folder);
    ASSERT_TRUE (server.isRunning());
    EXPECT_EQ (orvik::FirmwareServer::getBaseUrl(), server.getBaseUrl());
    EXPECT_TRUE (server.getBaseUrl().startsWith ("http://127.0.0.1:"));

    const auto catalogue = get (server.getBaseUrl() + "firmware.xml");
    EXPECT_EQ (catalogue.status, 200);
    auto xml = juce::parseXML (catalogue.body.toString());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("fw"), "fw/tonvela_5s_hk3_v1.05.bin");

    const auto bin = get (server.getBaseUrl() + "fw/tonvela_5s_hk3_v1.05.bin");
    EXPECT_EQ (bin.status, 200);
    EXPECT_EQ (bin.body, image);

    EXPECT_EQ (get (server.getBaseUrl() + "fw/missing.bin").status, 404);
    EXPECT_EQ (get (server.getBaseUrl() + "../../etc/passwd").status, 404);
    EXPECT_EQ (get (server.getBaseUrl() + "fw/..%2F..%2F..%2Fetc%2Fpasswd").status, 404);

    EXPECT_TRUE (server.getRequests().contains ("/firmware.xml"));
}

TEST_F (FirmwareServer, FailsOnRequest)
{
    FirmwareServerStandIn server (folder);
    ASSERT_TRUE (server.isRunning());
    const auto url = server.getBaseUrl() + "fw/tonvela_5s_hk3_v1.05.bin";

    // The mode changes while the server runs. The result is asserted, since otherwise the checks
    // below could be made against the previous mode.
    ASSERT_TRUE (server.setMode ("404"));
    const auto notFound = get (url);
    EXPECT_EQ (notFound.status, 404);
    EXPECT_GT (notFound.body.getSize(), 0u);   // a page that a careless client would save as the image

    ASSERT_TRUE (server.setMode ("500"));
    EXPECT_EQ (get (url).status, 500);

    ASSERT_TRUE (server.setMode ("not-xml"));
    const auto text = get (server.getBaseUrl() + "firmware.xml");
    EXPECT_EQ (text.status, 200);
    EXPECT_EQ (juce::parseXML (text.body.toString()), nullptr);

    ASSERT_TRUE (server.setMode ("short"));
    // For a base address ending in :8080/ the part after the last colon is 8080/, of which
    // getIntValue reads 8080.
    const auto port = server.getBaseUrl().fromLastOccurrenceOf (":", false, false).getIntValue();
    // Read over the socket to see the header and the body as they were sent: the length of the
    // whole file is declared, and less than that follows.
    const auto raw = rawGet (port, "/firmware.xml");
    EXPECT_TRUE (raw.startsWith ("HTTP/1.1 200"));
    const auto declared = raw.fromFirstOccurrenceOf ("Content-Length: ", false, false).getIntValue();
    const auto body = raw.fromFirstOccurrenceOf ("\r\n\r\n", false, false);
    EXPECT_EQ (declared, folder.getChildFile ("firmware.xml").getSize());
    EXPECT_LT (body.length(), declared);
    EXPECT_GT (body.length(), 0);

    ASSERT_TRUE (server.setMode ("stall"));
    // The status arrives and the body then stops coming. Ten seconds is a loose bound for a
    // timeout of one, enough to show that the reading gives up.
    const auto stalled = get (url, 1000);
    EXPECT_EQ (stalled.status, 200);
    EXPECT_LT (stalled.body.getSize(), 4096u);
    EXPECT_LT (stalled.ms, 10000.0);

    ASSERT_TRUE (server.setMode ("normal"));
    EXPECT_EQ (get (url).body, image);
}

TEST_F (FirmwareServer, AServerThatNeverAnswers)
{
    // The mode is given to the constructor so that it holds from the first request. No exact
    // status is expected below, just not 200 and no body.
    FirmwareServerStandIn server (folder, "silent");
    ASSERT_TRUE (server.isRunning());

    const auto answer = get (server.getBaseUrl() + "firmware.xml", 1000);
    EXPECT_NE (answer.status, 200);
    EXPECT_EQ (answer.body.getSize(), 0u);
    EXPECT_LT (answer.ms, 10000.0);
}

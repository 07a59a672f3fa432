#include "FlightExport.h"

#include "NumberText.h"

#include <cmath>
#include <cstdio>
#include <string>

const char kCzmlEpoch[] = "2000-01-01T00:00:00Z";

namespace {
// The end of the clock's interval: the epoch plus the duration, whole seconds and a fraction.
std::string EpochPlus(double seconds)
{
    const long long whole = static_cast<long long>(std::floor(seconds));
    const long long days = whole / 86400;
    const long long rest = whole % 86400;
    char text[64];
    // Deliberate: days past the first month are not carried into months; a flight is at most
    // 1,000,000 frames at 1 fps, 11.6 days, which stays inside January.
    std::snprintf(text, sizeof text, "2000-01-%02lldT%02lld:%02lld:%02lld", 1 + days, rest / 3600,
                  rest / 60 % 60, rest % 60);
    const double fraction = seconds - static_cast<double>(whole);
    std::string out = text;
    if (fraction > 0.0) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%.6f", fraction);
        out += digits + 1; // ".ddddddd" without the leading 0
    }
    return out + "Z";
}

std::string Coordinates(const GlobePoint& p)
{
    return NumberText(p.longitude) + "," + NumberText(p.latitude) + "," + NumberText(p.height);
}

// The rotation taking the columns' unit axes x, y, z onto the given orthonormal right-handed
// axes, as [x, y, z, w].
void AxesQuaternion(const Vec3d& x, const Vec3d& y, const Vec3d& z, double q[4])
{
    Frame f; // CameraQuaternion's columns are right, up and -forward
    f.right = x;
    f.up = y;
    f.forward = -z;
    const Quaternion r = CameraQuaternion(f);
    q[0] = r.x;
    q[1] = r.y;
    q[2] = r.z;
    q[3] = r.w;
}
} // namespace

KmlTourWriter::KmlTourWriter(TextOutput& out) : m_out(out)
{
    m_out.Write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
                "xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n"
                "<Document>\n<name>qzhost flight</name>\n"
                "<gx:Tour>\n<name>flight</name>\n<gx:Playlist>\n");
}

void KmlTourWriter::Step(double duration, const GlobeCamera& c)
{
    m_out.Write("<gx:FlyTo><gx:duration>" + NumberText(duration) +
                "</gx:duration><gx:flyToMode>smooth</gx:flyToMode><Camera><longitude>" +
                NumberText(c.longitude) + "</longitude><latitude>" + NumberText(c.latitude) +
                "</latitude><altitude>" + NumberText(c.height) + "</altitude><heading>" +
                NumberText(c.heading) + "</heading><tilt>" + NumberText(c.tilt) + "</tilt><roll>" +
                NumberText(c.roll) +
                "</roll><altitudeMode>absolute</altitudeMode></Camera></gx:FlyTo>\n");
}

void KmlTourWriter::Finish(const std::vector<GlobePoint>& path)
{
    m_out.Write("</gx:Playlist>\n</gx:Tour>\n<Placemark>\n<name>path</name>\n<LineString>\n"
                "<altitudeMode>absolute</altitudeMode>\n<coordinates>\n");
    for (const GlobePoint& p : path)
        m_out.Write(Coordinates(p) + "\n");
    m_out.Write("</coordinates>\n</LineString>\n</Placemark>\n</Document>\n</kml>\n");
}

CzmlWriter::CzmlWriter(TextOutput& out, double duration) : m_out(out)
{
    const std::string interval = std::string(kCzmlEpoch) + "/" + EpochPlus(duration);
    m_out.Write("[\n{\"id\":\"document\",\"name\":\"qzhost flight\",\"version\":\"1.0\","
                "\"clock\":{\"interval\":\"" +
                interval + "\",\"currentTime\":\"" + kCzmlEpoch +
                "\",\"multiplier\":1,\"range\":\"CLAMPED\"}},\n"
                "{\"id\":\"camera\",\"name\":\"camera\",\"availability\":\"" +
                interval +
                "\",\"position\":{\"interpolationAlgorithm\":\"LAGRANGE\","
                "\"interpolationDegree\":1},\"orientation\":{\"interpolationAlgorithm\":"
                "\"LINEAR\"},\"path\":{\"show\":true,\"width\":2,\"leadTime\":0}}");
}

void CzmlWriter::Step(double time, const GlobeCamera& c, const Frame& frame)
{
    double q[4];
    AxesQuaternion(frame.forward, -frame.right, frame.up, q);
    const std::string t = NumberText(time);
    m_out.Write(",\n{\"id\":\"camera\",\"position\":{\"epoch\":\"" + std::string(kCzmlEpoch) +
                "\",\"cartographicDegrees\":[" + t + "," + NumberText(c.longitude) + "," +
                NumberText(c.latitude) + "," + NumberText(c.height) +
                "]},\"orientation\":{\"epoch\":\"" + kCzmlEpoch + "\",\"unitQuaternion\":[" + t +
                "," + NumberText(q[0]) + "," + NumberText(q[1]) + "," + NumberText(q[2]) + "," +
                NumberText(q[3]) + "]}}");
}

void CzmlWriter::Finish(const std::vector<GlobePoint>& path)
{
    m_out.Write(",\n{\"id\":\"path\",\"name\":\"path\",\"polyline\":{\"width\":3,\"material\":"
                "{\"solidColor\":{\"color\":{\"rgba\":[255,64,32,255]}}},\"positions\":"
                "{\"cartographicDegrees\":[");
    for (std::size_t i = 0; i < path.size(); ++i)
        m_out.Write((i == 0 ? "" : ",") + Coordinates(path[i]));
    m_out.Write("]}}}\n]\n");
}

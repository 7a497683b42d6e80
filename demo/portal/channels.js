// The demo's channel line-up, shared by the portal and its legacy page. Multicast
// channels play with PlayStream, HTTP ones with PlayHttp, the file from the box's
// storage with PlayFile (its duration in seconds, as a portal's catalogue knows it).
var CHANNELS = [
    {name: 'News 24', kind: 'multicast', url: 'udp://239.10.0.1:1234', colours: ['#0d3b66', '#3e7cb1']},
    {name: 'Sport HD', kind: 'multicast', url: 'udp://239.10.0.2:1234', colours: ['#1b5e20', '#66bb6a']},
    {name: 'Movies', kind: 'multicast', url: 'rtp://239.10.0.3:5004', colours: ['#4a148c', '#b35fd1']},
    {name: 'Music Live', kind: 'http', url: 'http://streams.example/music/live.ts', colours: ['#b71c1c', '#ff8a65']},
    {name: 'Nature on demand', kind: 'http', url: 'http://vod.example/nature/episode1.mp4', colours: ['#004d40', '#4db6ac']},
    {name: 'Trailer (USB)', kind: 'file', url: '/mnt/stb/usb0/Films/trailer.mkv', duration: 90,
     colours: ['#3e2723', '#d7a86e']}
];

// The channel whose address a recording or a player names, or null.
function channelOf(url) {
    for (var i = 0; i < CHANNELS.length; ++i) {
        if (CHANNELS[i].url === url)
            return CHANNELS[i];
    }
    return null;
}

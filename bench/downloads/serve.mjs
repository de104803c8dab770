// Serves /file: SIZE bytes (default 1 GiB) generated from one 1 MiB block, on
// 127.0.0.1 and a free port, which it prints as the first line of its output.
import http from 'node:http';

const size = Number(process.env.SIZE ?? 1024 ** 3);
const block = Buffer.alloc(1024 * 1024);
for (let i = 0; i < block.length; i++) block[i] = (i * 31 + 7) & 0xff;

const server = http.createServer((req, res) => {
  if (req.url !== '/file') {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': size });
  let left = size;
  const pump = () => {
    while (left > 0) {
      const n = Math.min(left, block.length);
      left -= n;
      if (!res.write(n === block.length ? block : block.subarray(0, n))) {
        res.once('drain', pump);
        return;
      }
    }
    res.end();
  };
  res.on('close', () => { left = 0; });
  pump();
});
server.listen(0, '127.0.0.1', () => console.log(server.address().port));

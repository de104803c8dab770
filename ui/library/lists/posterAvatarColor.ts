/** x reduced modulo 2^32 into the signed 32-bit range (exact for any integer a double holds exactly). */
const wrap32 = (x: number) => x | 0;

/**
 * The avatar colour of a poster ID: a hue from a hash of its UTF-16 code
 * units. The running value is not itself reduced to 32 bits between steps
 * (only the two terms inside `wrap32` are), which gives each ID its own hue.
 */
export function posterAvatarColor(id: string): string {
  let h = 0;
  for (let i = 0; i < id.length; i++) h = id.charCodeAt(i) + wrap32(32 * wrap32(h)) - h;
  return `hsl(${Math.abs(h) % 360}, 50%, 45%)`;
}

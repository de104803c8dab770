import { describe, expect, it } from 'vitest';
import { apiConfig } from './apiConfig';
import { proxyBaseUrl } from '../../core/net/proxyEndpoint';
import { rewriteMediaUrl } from './rewriteMediaUrl';
import { siteHost } from '../../core/net/siteHosts';

const host = (key: Parameters<typeof siteHost>[0]) => siteHost(key).authority;
const relay = (site: string, rest: string) => `${proxyBaseUrl}/img/${site}/${rest}`;

describe('rewriteMediaUrl', () => {
  const cases: [string, string | null | undefined, string | null][] = [
    ['no address', undefined, null],
    ['empty address', '', null],
    ['protocol-relative 8kun media', `//${host('eightkunMedia')}/file_store/a.png`, relay('8kun', 'file_store/a.png')],
    ['8kun main host', `http://${host('eightkun')}/b/src/1.jpg`, relay('8kun', 'b/src/1.jpg')],
    ['lainchan', `https://${host('lainchan')}/λ/src/1.png`, relay('lainchan', 'λ/src/1.png')],
    ['endchan keeps the query', `https://${host('endchan')}/.media/1.jpg?board=b`, relay('endchan', '.media/1.jpg?board=b')],
    ['kohlchan', `https://${host('kohlchan')}/.media/t_1`, relay('kohlchan', '.media/t_1')],
    ['2chan may', `https://${host('twochanMay')}/b/src/1.jpg`, relay('2chan', 'b/src/1.jpg')],
    ['2chan img', `https://${host('twochanImg')}/b/src/1.jpg`, relay('2chan', 'b/src/1.jpg')],
    ['2chan dat', `https://${host('twochanDat')}/b/thumb/1s.jpg`, relay('2chan', 'b/thumb/1s.jpg')],
    [
      'capital scheme and host, path keeps its case',
      `HTTPS://${host('kohlchan').toUpperCase()}/.Media/AbC.JPG`,
      relay('kohlchan', '.Media/AbC.JPG'),
    ],
    ['no decoding of the path', `https://${host('lainchan')}/a%20b/src/1.png`, relay('lainchan', 'a%20b/src/1.png')],
    ['a further sub-domain is no listed host', `https://x.${host('lainchan')}/a.png`, `https://x.${host('lainchan')}/a.png`],
    ['a 4chan address is loaded directly', `${apiConfig.imageBaseUrl}/g/1s.jpg`, `${apiConfig.imageBaseUrl}/g/1s.jpg`],
    ['a relay URL stays unchanged', relay('8kun', 'file_store/a.png'), relay('8kun', 'file_store/a.png')],
    ['the host must end at the slash', `https://${host('lainchan')}@evil.example/a.png`, `https://${host('lainchan')}@evil.example/a.png`],
  ];
  it.each(cases)('%s', (_name, input, expected) => {
    expect(rewriteMediaUrl(input)).toBe(expected);
  });

  const refused: [string, string][] = [
    ['a parent segment', `https://${host('lainchan')}/../../auth/token`],
    ['an encoded parent segment', `https://${host('lainchan')}/a/%2E%2e/%2e%2E/x.png`],
    ['a backslash parent segment', `https://${host('lainchan')}/a\\..\\..\\x.png`],
    ['a dot segment', `https://${host('endchan')}/./x.png`],
    ['a parent segment hidden by a tab', `https://${host('endchan')}/.\t./.\t./x.png`],
    ['a javascript address', 'javascript:alert(1)'],
    ['a data address', 'data:image/png;base64,AAAA'],
    ['a relative path', '/b/src/1.png'],
  ];
  it.each(refused)('refuses %s', (_name, input) => {
    expect(rewriteMediaUrl(input)).toBeNull();
  });

  it('keeps dots that are not whole segments', () => {
    expect(rewriteMediaUrl(`https://${host('lainchan')}/a/..b/c..d/x.png?q=../`)).toBe(relay('lainchan', 'a/..b/c..d/x.png?q=../'));
  });
});

describe('apiConfig media addresses', () => {
  it('builds 4chan addresses without archive addresses', () => {
    expect(apiConfig.thumbnailUrl('g', 123)).toBe(`${apiConfig.imageBaseUrl}/g/123s.jpg`);
    expect(apiConfig.fullMediaUrl('g', 123, '.webm')).toBe(`${apiConfig.imageBaseUrl}/g/123.webm`);
  });

  it('prefers the relayed archive addresses and falls back on an empty one', () => {
    const file = `//${host('eightkunMedia')}/file_store/a.png`;
    expect(apiConfig.fullMediaUrl('b', 1, '.png', file)).toBe(relay('8kun', 'file_store/a.png'));
    expect(apiConfig.thumbnailUrl('b', 1, '')).toBe(`${apiConfig.imageBaseUrl}/b/1s.jpg`);
  });

  it('falls back to the 4chan address when an archive address is refused', () => {
    expect(apiConfig.thumbnailUrl('b', 7, `https://${host('lainchan')}/../x`)).toBe(`${apiConfig.imageBaseUrl}/b/7s.jpg`);
  });

  it('keeps a hostile board id inside one path segment', () => {
    expect(apiConfig.thumbnailUrl('../x', 1)).toBe(`${apiConfig.imageBaseUrl}/..%2Fx/1s.jpg`);
  });
});

import { describe, expect, it } from 'vitest';
import { siteHost } from '../../core/net/siteHosts';
import { proxyBaseUrl } from '../../core/net/proxyEndpoint';
import { apiConfig } from './apiConfig';
import { mediaReferrerPolicy } from './mediaReferrer';

const image = siteHost('fourchanImage');

describe('mediaReferrerPolicy', () => {
  it.each([
    ['a 4chan thumbnail', apiConfig.thumbnailUrl('g', 1700000000000), 'no-referrer'],
    ['a 4chan file', apiConfig.fullMediaUrl('g', 1700000000000, '.webm'), 'no-referrer'],
    ['the image host in capitals', `${image.origin.replace(/\/\/.*$/, '')}//${image.authority.toUpperCase()}/g/1.jpg`, 'no-referrer'],
    ['a relayed file', `${proxyBaseUrl}/img/lainchan/b/src/1.png`, undefined],
    ['4chan\'s static host', `${siteHost('fourchanStatic').origin}/image/country/us.gif`, undefined],
    ['an object URL', 'blob:driftwell://localhost/1', undefined],
    ['a host that only ends in the same letters', `https://x${image.authority}/g/1.jpg`, undefined],
    ['no address', null, undefined],
  ])('%s', (_name, url, policy) => {
    expect(mediaReferrerPolicy(url)).toBe(policy);
  });
});

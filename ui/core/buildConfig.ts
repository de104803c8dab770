// The build configuration, the same values the native host was built with.
export const buildConfig: DriftwellBuildConfig = __DW_CONFIG__;
export const appVersion = buildConfig.identity.version;
export const appName = buildConfig.identity.productName;
export const aboutLinks = buildConfig.aboutLinks;
/** False in a build without an update signing key: nothing to check, nothing to install. */
export const updaterConfigured = buildConfig.updaterConfigured;

interface DriftwellBuildConfig {
  profile: string;
  identity: {
    productName: string;
    version: string;
    identifier: string;
    description: string;
    authors: string;
    packageName: string;
    companyName: string;
  };
  hosts: Record<string, string>;
  translateEndpoint: string;
  appOrigin: string;
  ipcOrigin: string;
  /** The About page's links: support page, support e-mail, privacy policy, terms of service. */
  aboutLinks: { contactSupport: string; emailSupport: string; privacy: string; terms: string };
  /** Whether the build trusts an update signing key (without one it has no update channel). */
  updaterConfigured: boolean;
}
declare const __DW_CONFIG__: DriftwellBuildConfig;
/** True in the demo build only: the end-to-end hooks are installed. */
declare const __DW_TEST_HOOKS__: boolean;
